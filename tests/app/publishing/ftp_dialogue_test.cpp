// The scripted FTP dialogue as a table: for each step and reply, the command that goes out and
// the step that follows, the refusals that end the upload and the replies that are let pass.

#include "publishing/FtpDialogue.h"

#include <gtest/gtest.h>

namespace {

using ov::FtpAction;
using ov::NextFtpAction;

const ov::FtpScript kScript{"cam user", " secret ", "PORT 127,0,0,1,9,201", "WebCamImage-01.jpg"};

const ov::FtpScript kPassive{"cam user", " secret ", "", "WebCamImage-01.jpg", true};

const ov::FtpScript kEncrypted{"cam user", " secret ", "PORT 127,0,0,1,9,201",
                               "WebCamImage-01.jpg", false, true};

struct Case {
    int step;
    const char* reply;
    FtpAction expected;
    ov::FtpScript script = kScript;
};

class FtpDialogueTable : public testing::TestWithParam<Case> {};

TEST_P(FtpDialogueTable, ReplyAndStepGiveTheNextAction) {
    const Case& c = GetParam();
    EXPECT_EQ(NextFtpAction(c.reply, c.step, c.script), c.expected)
        << "step " << c.step << ", reply " << c.reply;
}

FtpAction Send(const char* line, int next) {
    return {FtpAction::Send, line, next};
}
FtpAction Data(int port) {
    return {FtpAction::ConnectData, "STOR WebCamImage-01.jpg", 5, port};
}
FtpAction Same(FtpAction::Kind kind, int step) {
    return {kind, {}, step};
}

INSTANTIATE_TEST_SUITE_P(
    Script, FtpDialogueTable,
    testing::Values(
        // The script: login and password go out untrimmed.
        Case{0, "220 ready\r\n", Send("USER cam user", 1)},
        Case{1, "331 password please\r\n", Send("PASS  secret ", 2)},
        Case{2, "230 logged in\r\n", Send("TYPE I", 3)},
        Case{3, "200 binary\r\n", Send("PORT 127,0,0,1,9,201", 4)},
        Case{4, "200 port ok\r\n", Send("STOR WebCamImage-01.jpg", 5)},
        Case{5, "150 opening\r\n", Same(FtpAction::StartData, 5)},
        Case{5, "125 data connection already open\r\n", Same(FtpAction::StartData, 5)},
        Case{5, "226 done\r\n", Same(FtpAction::Complete, 5)},
        // A server that needs no password goes straight on to TYPE I.
        Case{1, "230 no password needed\r\n", Send("TYPE I", 3)},
        // A multi-line greeting in one piece releases USER; its later lines are let pass.
        Case{0, "220-Welcome\r\n220-to the server\r\n220 ready\r\n", Send("USER cam user", 1)},
        Case{1, "220 ready\r\n", Same(FtpAction::Ignore, 1)},
        // Replies that do not belong to the step are let pass, success replies included.
        Case{2, "226 stray\r\n", Same(FtpAction::Ignore, 2)},
        Case{4, "150 too early\r\n", Same(FtpAction::Ignore, 4)},
        Case{5, "200 again\r\n", Same(FtpAction::Ignore, 5)},
        Case{3, "331 odd\r\n", Same(FtpAction::Ignore, 3)},
        // Refusals end the upload at any step: a wrong password, a refused PORT or STOR, a
        // server shutting down, the transfer aborted.
        Case{2, "530 Login incorrect.\r\n", Same(FtpAction::Fail, 2)},
        Case{1, "530 no such user\r\n", Same(FtpAction::Fail, 1)},
        Case{4, "500 PORT not understood\r\n", Same(FtpAction::Fail, 4)},
        Case{5, "553 cannot store\r\n", Same(FtpAction::Fail, 5)},
        Case{0, "421 too many users\r\n", Same(FtpAction::Fail, 0)},
        Case{5, "426 transfer aborted\r\n", Same(FtpAction::Fail, 5)},
        // Passive mode: EPSV, else PASV; the data port comes with the STOR that follows.
        Case{3, "200 binary\r\n", Send("EPSV", 6), kPassive},
        Case{6, "229 Entering Extended Passive Mode (|||50123|)\r\n", Data(50123), kPassive},
        Case{6, "229 ok (!!!2121!)\r\n", Data(2121), kPassive},
        Case{6, "500 EPSV not understood\r\n", Send("PASV", 7), kPassive},
        Case{6, "502 not implemented\r\n", Send("PASV", 7), kPassive},
        Case{6, "421 closing\r\n", Same(FtpAction::Fail, 6), kPassive},
        Case{7, "227 Entering Passive Mode (192,168,1,2,195,211)\r\n", Data(195 * 256 + 211), kPassive},
        Case{7, "227 =10,0,0,1,4,1\r\n", Data(4 * 256 + 1), kPassive},
        Case{7, "227 Entering Passive Mode\r\n", Same(FtpAction::Fail, 5), kPassive},
        Case{6, "229 Entering Extended Passive Mode (|||99999|)\r\n", Same(FtpAction::Fail, 5), kPassive},
        Case{7, "227 Entering Passive Mode (1,2,3,4,256,1)\r\n", Same(FtpAction::Fail, 5), kPassive},
        Case{7, "530 not logged in\r\n", Same(FtpAction::Fail, 7), kPassive},
        // FTPS: AUTH TLS after the greeting; once the connection is in TLS the login follows
        // (FtpLoginAction), then PBSZ 0 and PROT P before TYPE I.
        Case{0, "220 ready\r\n", Send("AUTH TLS", 8), kEncrypted},
        Case{8, "234 AUTH TLS ok\r\n", Same(FtpAction::StartTls, 8), kEncrypted},
        Case{8, "530 Please login with USER and PASS\r\n", Same(FtpAction::Fail, 8), kEncrypted},
        Case{2, "230 logged in\r\n", Send("PBSZ 0", 9), kEncrypted},
        Case{1, "230 no password needed\r\n", Send("PBSZ 0", 9), kEncrypted},
        Case{9, "200 PBSZ=0\r\n", Send("PROT P", 10), kEncrypted},
        Case{10, "200 PROT now Private\r\n", Send("TYPE I", 3), kEncrypted},
        Case{10, "536 protection level not supported\r\n", Same(FtpAction::Fail, 10), kEncrypted},
        // Neither a reply code nor a refusal.
        Case{0, "", Same(FtpAction::Ignore, 0)}, Case{0, "hello\r\n", Same(FtpAction::Ignore, 0)}));

TEST(FtpDialogue, FieldWithALineBreakSendsNothing) {
    ov::FtpScript script = kScript;
    script.password = "x\r\nDELE index.htm";
    EXPECT_EQ(NextFtpAction("331 password please\r\n", 1, script).kind, FtpAction::Fail);
    script = kScript;
    script.remoteName = "a\nb.jpg";
    EXPECT_EQ(NextFtpAction("200 port ok\r\n", 4, script).kind, FtpAction::Fail);
}

TEST(FtpDialogue, LoginAfterTlsIsUser) {
    EXPECT_EQ(ov::FtpLoginAction(kEncrypted), Send("USER cam user", 1));
}

TEST(FtpPortLine, DottedAddressAndPortAsSixNumbers) {
    EXPECT_EQ(ov::FtpPortLine("192.168.0.7", 9 * 256 + 201), "PORT 192,168,0,7,9,201");
    EXPECT_EQ(ov::FtpPortLine("127.0.0.1", 5 * 256 + 1), "PORT 127,0,0,1,5,1");
    EXPECT_EQ(ov::FtpPortLine("10.0.0.1", 16 * 256 + 254), "PORT 10,0,0,1,16,254");
}

} // namespace
