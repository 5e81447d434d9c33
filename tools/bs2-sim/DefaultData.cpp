#include "DefaultData.h"

namespace bs2sim {

QByteArray defaultDataJson() {
  // Addresses are from the documentation range 192.0.2.0/24.
  return QByteArrayLiteral(R"json({
  "admin": {"login_id": "admin"},
  "users": [
    {"user_id": "1", "name": "Administrator", "user_group_id": {"id": "1", "name": "All Users"},
     "disabled": "false", "email": "admin@example.invalid"},
    {"user_id": "2", "name": "Anna Puig", "user_group_id": {"id": "1002", "name": "Staff"},
     "disabled": "false", "department": "Finance", "user_title": "Accountant", "card_count": "1",
     "cards": [{"id": "1", "card_id": "1001", "display_card_id": "1001", "status": "1",
                "is_blocked": "false", "is_assigned": "true", "mobile_card": "false",
                "card_type": {"id": "0", "name": "CSN", "type": "1"},
                "issue_count": "0", "card_slot": "0", "card_mask": "0"}],
     "user_custom_fields": [{"item": "B-0042", "custom_field": {"id": "1", "name": "Badge"}}]},
    {"user_id": "3", "name": "Jordi Vidal", "user_group_id": {"id": "1003", "name": "Maintenance"},
     "disabled": "false", "department": "Facilities"},
    {"user_id": "4", "name": "Marta Soler", "user_group_id": {"id": "1002", "name": "Staff"},
     "disabled": "false", "photo_exists": "false"},
    {"user_id": "5", "name": "Pere Roca", "user_group_id": {"id": "1004", "name": "Visitors"},
     "disabled": "false"},
    {"user_id": "20", "name": "N\u00faria Ferrer", "user_group_id": {"id": "1002", "name": "Staff"},
     "disabled": "false", "phone": "+34 600 000 020"}
  ],
  "devices": [
    {"id": "541530001", "name": "Main Entrance", "status": "1",
     "device_type_id": {"id": "10", "name": "BioStation 2"},
     "device_group_id": {"id": "1", "name": "All Devices"},
     "version": {"firmware": "1.9.0", "kernel": "3.10"},
     "lan": {"ip": "192.0.2.11"},
     "tna": {"mode": "1", "fixed_code": "0", "required": "false",
             "tna_keys": [{"enabled": "true", "label": "In"}, {"enabled": "true", "label": "Out"}]}},
    {"id": "541530002", "name": "Warehouse Door", "status": "1",
     "device_type_id": {"id": "14", "name": "BioEntry W2"},
     "device_group_id": {"id": "1", "name": "All Devices"},
     "version": {"firmware": "1.6.2"}, "lan": {"ip": "192.0.2.12"}},
    {"id": "541530003", "name": "Office Floor 2", "status": "1",
     "device_type_id": {"id": "30", "name": "FaceStation F2"},
     "device_group_id": {"id": "2", "name": "Offices"},
     "version": {"firmware": "1.2.1"}, "lan": {"ip": "192.0.2.13"}},
    {"id": "541530004", "name": "Parking Barrier", "status": "0",
     "device_type_id": {"id": "14", "name": "BioEntry W2"},
     "version": {"firmware": "1.6.2"}, "lan": {"ip": "192.0.2.14"}},
    {"id": "541530005", "name": "Lobby Kiosk [OLD]", "status": "1",
     "device_type_id": {"id": "5", "name": "BioStation L2"},
     "device_group_id": {"id": "1", "name": "All Devices"},
     "version": {"firmware": "1.4.0"}, "lan": {"ip": "192.0.2.15"}},
    {"id": "541530006", "name": "Canteen Reader", "status": "1",
     "device_type_id": {"id": "10", "name": "BioStation 2"},
     "device_group_id": {"id": "2", "name": "Offices"},
     "version": {"firmware": "1.9.0"}, "lan": {"ip": "192.0.2.16"},
     "tna": {"mode": "2", "fixed_code": "1", "required": "true",
             "tna_keys": [{"enabled": "true", "label": "Lunch out"},
                          {"enabled": "true", "label": "Lunch in"},
                          {"enabled": "false", "label": "Unused"}]}}
  ]
})json");
}

} // namespace bs2sim
