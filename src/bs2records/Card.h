#pragma once

#include "json/JsonValue.h"

#include <QString>

#include <cstdint>

// The server's numeric card type id, kept as this ordinal.
enum class TCard_Id : std::uint8_t {
  CardId_CSN,
  CardId_WIEGAND,
  CardId_SECURE,
  CardId_ACCESS,
  CardId_CSN_MOBILE,
  CardId_WIEGAND_MOBILE,
  CardId_QR,
  CardId_Biostar_X_QR,
  CardId_Custom_Smart_Card,
};

// A credential card.
struct TCard {
  QString Id;
  QString CardId;
  QString DisplayCardId;
  int Status = 0;
  bool IsBlocked = false;
  bool IsAssigned = false;
  bool MobileCard = false;
  QString UserId;   // filled by the card query, not from a user's card list
  QString UserName; // likewise
  TCard_Id TypeId = TCard_Id::CardId_CSN;
  QString TypeName;
  std::uint8_t TypeType = 0;

  // Fills the card from one element of a user's "cards" array: each member only when present.
  // A "status" that is not an integer throws; a card type id or kind that does not read as a
  // one-byte integer is skipped.
  void Load(const json::Value &jv);
};
