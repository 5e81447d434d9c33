#pragma once

#include <QString>

// The throw-away certificates of tests/net/data with what openssl says of them (see the README there).
struct TestCertificate {
  const char *name;        // file stem: "<name>.pem" and "<name>.key"
  const char *fingerprint; // openssl x509 -noout -fingerprint -sha256
  const char *pin;         // sha256// + the base64 SHA-256 of the DER public key
};

inline constexpr TestCertificate kSelfSigned{
    "self-signed",
    "CD:9B:C7:49:D5:14:70:21:30:C1:9C:81:5A:6A:F7:18:A1:24:63:68:7E:30:38:1F:1F:55:46:A5:CA:A1:CC:57",
    "sha256//D89/Z0DWwJDXcekFzmC2OOTYpga1pK8ffj6RWwc/y7o="};
inline constexpr TestCertificate kSelfSignedChanged{
    "self-signed-changed",
    "CF:02:9D:C5:7A:91:09:C0:F7:7A:7C:9A:0B:70:59:9A:00:9B:5E:EB:52:E5:9E:3F:45:6D:BB:8E:F4:7D:B2:B2",
    "sha256//36VuQXN/6p/JnHeUexKu2uwOlS3BBkgCgwCjGTyXUdw="};
inline constexpr TestCertificate kExpired{
    "expired",
    "9F:B3:49:7B:21:38:84:99:06:24:2B:FC:4A:A0:03:6E:29:0A:79:84:10:F1:66:7C:47:AC:38:F2:9F:72:57:DE",
    "sha256//npDK5pFcoK4wSDcaDqBQK2ird7ZTr2wW+4nmLr1msrU="};
inline constexpr TestCertificate kServer{
    "server",
    "D1:A6:DB:00:A3:B2:47:B9:1F:CB:D2:C2:EC:6E:97:93:F0:B0:8F:A6:96:78:0D:98:10:4E:5D:34:67:28:E2:07",
    "sha256//heNAyYpkjRvGmG3FrZ8KbJPuZDQcmbRziBIvusVzavA="};
