#include "control/engine/transfer_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(TransferRulesTest, ResumeOffsetsKeepAll64Bits) {
  // Past 2 GiB and 4 GiB the offset is the offset, not its low 32 bits.
  EXPECT_EQ(RestCommand(0), "REST 0");
  EXPECT_EQ(RestCommand(2147483648ull), "REST 2147483648");
  EXPECT_EQ(RestCommand(6442450944ull), "REST 6442450944");
}

TEST(TransferRulesTest, WhereAReplyBodyGoes) {
  using P = BodyPlacement;
  struct Case {
    int status;
    std::optional<std::uint64_t> from;
    const wchar_t* content_range;
    BodyPlacement placement;
  } cases[] = {
      {200, std::nullopt, L"", P::kRewrite},
      {200, 100, L"", P::kRewrite},  // "Range" ignored: the whole body, from the start
      {206, 100, L"bytes 100-199/200", P::kAppend},
      {206, 5000000000ull, L"bytes 5000000000-5999999999/6000000000", P::kAppend},
      {206, 100, L"bytes 0-199/200", P::kFail},   // a part from elsewhere
      {206, 100, L"", P::kAppend},  // the part we asked for, as far as anyone says
      {206, 100, L"bytes 100-99/200", P::kFail},
      {206, std::nullopt, L"bytes 0-9/10", P::kFail},  // never asked for a part
      {404, std::nullopt, L"", P::kFail},
      {416, 200, L"bytes */200", P::kFail},
      {500, 100, L"", P::kFail},
      {302, std::nullopt, L"", P::kFail},
      {204, std::nullopt, L"", P::kRewrite},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlaceHttpBody(c.status, c.from, c.content_range), c.placement)
        << c.status << " " << c.content_range;
}

TEST(TransferRulesTest, PassiveReplies) {
  struct Case {
    const char* reply;
    const char* host;  // nullptr: refused
    std::uint16_t port;
  } cases[] = {
      {"227 Entering Passive Mode (127,0,0,5,195,80).", "127.0.0.5", 50000},
      {"227 =( 10, 1,2,3,0,21)", "10.1.2.3", 21},
      {"227 Entering Passive Mode 127,0,0,5,195,80", nullptr, 0},  // no "("
      {"200 (127,0,0,5,195,80)", nullptr, 0},
      {"227 (127,0,0,5,195)", nullptr, 0},
      {"227 (127,0,0,256,1,1)", nullptr, 0},
      {"227 (127,0,0,-1,1,1)", nullptr, 0},
      {"227 (127,0,0,5,0,0)", nullptr, 0},
      {"227 (127 ,0,0,5,1,1)", nullptr, 0},  // "%d," wants the comma right after
      {"227 (99999999999999999999,0,0,5,1,1)", nullptr, 0},
      {"", nullptr, 0},
  };
  for (const Case& c : cases) {
    std::optional<PassiveAddress> a = ParsePasvReply(c.reply);
    if (!c.host) {
      EXPECT_FALSE(a) << c.reply;
      continue;
    }
    ASSERT_TRUE(a) << c.reply;
    EXPECT_EQ(a->host, c.host);
    EXPECT_EQ(a->port, c.port);
  }
  EXPECT_TRUE(ReplyHasCode("350 Restarting", "350"));
  EXPECT_FALSE(ReplyHasCode("35", "350"));
}

TEST(TransferRulesTest, FtpUrlsAndTheProxyRule) {
  EXPECT_EQ(PlainFtpUrl(L"ftp.example", L"/pub/a.exe"),
            L"ftp://anonymous:kp-rodnastelt7@ftp.example/pub/a.exe");
  const std::wstring maker = L"ftp.vexa.example";
  EXPECT_FALSE(ProxyPreventsFtpResume(false, L"ftp://other.example/a.exe", maker));
  EXPECT_TRUE(ProxyPreventsFtpResume(true, L"ftp://other.example/a.exe", maker));
  EXPECT_FALSE(ProxyPreventsFtpResume(true, L"ftp://FTP.Vexa.Example/a.exe", maker));
  EXPECT_TRUE(ProxyPreventsFtpResume(true, L"ftp://x/a.exe", maker));
}

}  // namespace
