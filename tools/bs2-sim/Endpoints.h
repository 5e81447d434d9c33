#pragma once

#include "Model.h"
#include "Router.h"
#include "Sessions.h"

// Each endpoint area adds its routes to a router; one file per area.
namespace bs2sim {

class Server;

struct ApiContext {
  Model &model;
  Sessions &sessions;
};

void addSessionRoutes(Router &router, ApiContext context); // login, logout
void addUserRoutes(Router &router, ApiContext context);    // users/<id>
void addDeviceRoutes(Router &router, ApiContext context);  // devices, devices/<id>/config, PUT devices/<id>
void addEventRoutes(Router &router, ApiContext context);   // events/start, events/stop
// users: search, list, creation, change, removal; custom user fields
void addUserAdminRoutes(Router &router, ApiContext context);
void addCardGroupRoutes(Router &router, ApiContext context); // user groups, cards
// events/search, events/export and the exported files under /download/
void addEventLogRoutes(Router &router, ApiContext context);
void addDoorCatalogueRoutes(Router &router, ApiContext context); // doors, event types, Wiegand formats
void addUpdateRoutes(Router &router, ApiContext context); // the update service, update-service/ultima_versio
void addControlRoutes(Router &router, Server &server);    // "/sim/" control channel

// The "bs-session-id" header of a request as text.
QString sessionOf(const HttpRequest &request);

} // namespace bs2sim
