#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The viewer's one-line hint while no event type is accepted (the accepted codes text holds no code
// between single quotes: absent, empty or unquoted); nullopt when at least one is accepted.
std::optional<QString> noAcceptedTypesHint(QStringView acceptedCodes);
