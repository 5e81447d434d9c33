#include "net/CurlLibrary.h"

#include <gtest/gtest.h>

#include <vector>

using net::curlVersionMismatch;

TEST(CurlLibrary, EveryEntryPointIsThereOnFirstUse) {
  const net::CurlLibrary &lib = net::curlLibrary();
  const std::vector<const void *> calls{
#define VISTREL_CURL_ADDRESS(name) reinterpret_cast<const void *>(lib.name),
      VISTREL_CURL_CALLS(VISTREL_CURL_ADDRESS)
#undef VISTREL_CURL_ADDRESS
  };
  EXPECT_EQ(calls.size(), 12u);
  for (const void *call : calls)
    EXPECT_NE(call, nullptr);
  const curl_version_info_data *info = lib.version_info(CURLVERSION_NOW);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(curlVersionMismatch(info->version_num, LIBCURL_VERSION_NUM), std::nullopt) << info->version;
}

#ifdef VISTREL_CURL_OPENED
TEST(CurlLibrary, AMissingOrWrongLibraryIsAnErrorNamingIt) {
  const net::CurlOpening absent = net::openCurlLibrary("libvistrel-no-such-curl.so.4");
  EXPECT_FALSE(absent.calls);
  EXPECT_TRUE(absent.error.startsWith(u"libcurl (libvistrel-no-such-curl.so.4) could not be loaded: "))
      << absent.error.toStdString();

  // A real library, but not libcurl.
  const net::CurlOpening other = net::openCurlLibrary("libz.so.1");
  EXPECT_FALSE(other.calls);
  EXPECT_TRUE(other.error.startsWith(u"libcurl has no curl_global_init: ")) << other.error.toStdString();
}
#endif

struct VersionCase {
  unsigned int loaded, built;
  const char *refusal; // nullptr: accepted
};

class CurlVersionTest : public testing::TestWithParam<VersionCase> {};

TEST_P(CurlVersionTest, OlderReleasesThanTheBuildsAreRefused) {
  const VersionCase c = GetParam();
  const std::optional<QString> refusal = curlVersionMismatch(c.loaded, c.built);
  if (c.refusal)
    EXPECT_EQ(refusal, QString::fromUtf8(c.refusal));
  else
    EXPECT_EQ(refusal, std::nullopt) << refusal->toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Releases, CurlVersionTest,
    testing::Values(VersionCase{0x075801, 0x075801, nullptr}, // the same
                    VersionCase{0x075800, 0x075801, nullptr}, // an older patch of the same release
                    VersionCase{0x080b00, 0x075801, nullptr}, // 8.x: the same interface, renumbered
                    VersionCase{0x075709, 0x075801,
                                "libcurl 7.87.9 is installed, and this program needs 7.88.0 or later"},
                    VersionCase{0x062000, 0x075801,
                                "libcurl 6.32.0 is installed, and this program needs 7.88.0 or later"},
                    VersionCase{0, 0x075801,
                                "libcurl 0.0.0 is installed, and this program needs 7.88.0 or later"}));
