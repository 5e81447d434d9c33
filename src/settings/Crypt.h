#pragma once

#include <QString>

// Reversible encoding of the passwords kept among the settings: each UTF-16 code is spelled with two
// characters of a security string (a key that turns by one place after each) and the result is
// scattered among random filler characters. Obscures, does not encrypt.
class TCrypt {
public:
  TCrypt() = delete;

  // The encoded text; empty when SecurityString is not valid. Raises UnencodablePassword when Data holds a
  // character whose code the security string cannot spell (256 and above with 16 characters).
  static QString EncodePWDEx(QString Data, QString SecurityString, int MinV, int MaxV);
  // The password; empty when Data holds no key character; the failure mark "\x01" when the security
  // string is not valid or the key characters do not pair up.
  static QString DecodePWDEx(QString Data, QString SecurityString);
  // Count characters of Chars drawn at random without repetition (at most all of them).
  static QString MakeRNDString(QString Chars, int Count);

  // The build's own security string, the one every stored password uses.
  static QString ProgramSecurityString();
  static QString FailureMark() { return QString(QChar(1)); }
};
