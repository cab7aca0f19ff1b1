// The real ov-community process, over HTTP on 127.0.0.1, with a data folder of the test's own:
// accounts, form tokens, the wrong-password budget, the program's upload and what viewers see;
// then two processes sharing one database and picture folder. Each test runs with the database
// on SQLite and on a PostgreSQL server of its own.
#include "CommunitySite.h"
#include "TempPostgres.h"

#include <QDirIterator>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ovtest::CommunitySite;
using ovtest::Jpeg;
using ovtest::ProgramBody;
using ovtest::Reply;
using ovtest::SiteClient;

// At 21 characters, this password passes the sign-up length rule that refuses the nine-character
// password used further down.
const QString kPassword = QStringLiteral("correct horse battery");
// The tests vary this header on its own to show that a multipart body without a boundary is
// refused.
const QByteArray kUploadType = QByteArrayLiteral("multipart/mixed; boundary=BOUNDARY");
// Log-ins are posted to this address with its query string attached, so the site has to handle its
// form with the query present.
const QString kLoginPage = QStringLiteral("/WebCamLoginForm.asp?verrev=.53&ver=1.2");

enum class Backend { Sqlite, Postgres };

// Each test runs twice, once per Backend value (see the instantiation at the end of the
// namespace).
class CommunitySiteTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.isValid());
        // A PostgreSQL server is started only for the Postgres run. If the server can't be found,
        // the test is skipped rather than failed; any other start failure fails it.
        if (GetParam() == Backend::Postgres) {
            postgres_ = std::make_unique<ovtest::TempPostgres>();
            const auto server = postgres_->Start();
            if (postgres_->Missing())
                GTEST_SKIP() << postgres_->Error().toStdString();
            ASSERT_TRUE(server) << postgres_->Error().toStdString();
            // For SQLite, database_ stays empty, which CommunitySite takes as SQLite inside the
            // data folder.
            database_ = server->Url();
        }
        site_ = std::make_unique<CommunitySite>(data_.path(), database_);
        // The site starts last, because it needs both the data folder and the database address
        // chosen above.
        ASSERT_TRUE(site_->Start()) << site_->Log().toStdString();
    }

    std::unique_ptr<SiteClient> Client() const {
        // Every call makes a new client with its own cookie jar, so it starts signed out with no
        // form token and acts as a separate visitor.
        return std::make_unique<SiteClient>(site_->Host());
    }

    // A new member, signed in on the client; returns the upload folder.
    QString Member(SiteClient& client, const QString& name) const {
        // EXPECT rather than ASSERT, because gtest's ASSERT can only be used in functions that
        // return void. If the sign-up fails, Folder then returns empty.
        EXPECT_TRUE(client.SignUp(name, kPassword)) << name.toStdString();
        return client.Folder();
    }

    Reply Upload(const QString& folder, const QString& room, const QByteArray& body,
                 const QByteArray& type = kUploadType) const {
        // The upload goes through a fresh, cookie-less client, so only the VF folder and the WCR
        // room identify the member.
        return Client()->Post(QStringLiteral("/WebCamUpload.asp?VF=%1&WCR=%2").arg(folder, room),
                              body, type);
    }

    // Counts every file under the pictures folder, subfolders included. It proves that refused
    // uploads store nothing and that pruning keeps only the last pictures.
    int StoredPictures() const {
        int count = 0;
        QDirIterator files(site_->PicturesFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            files.next();
            ++count;
        }
        return count;
    }

    // Members are destroyed in reverse order, so site_ goes first, before the data folder and the
    // database server it uses.
    std::unique_ptr<ovtest::TempPostgres> postgres_;
    QString database_; // empty: SQLite
    QTemporaryDir data_;
    std::unique_ptr<CommunitySite> site_;
};

TEST_P(CommunitySiteTest, SignUpLogInAndLogOutSetTheFolderTheProgramReads) {
    auto ann = Client();
    const Reply signedOut = ann->Get(kLoginPage);
    EXPECT_EQ(signedOut.status, 200);
    // Before any sign-up, the log-in page still carries a VendorFolder input, and its value is
    // empty.
    EXPECT_EQ(signedOut.Input(QStringLiteral("VendorFolder")), QString());

    const QString folder = Member(*ann, QStringLiteral("ann"));
    EXPECT_TRUE(folder.startsWith(QStringLiteral("ann-"))) << folder.toStdString();
    // The four characters are the "ann-" prefix; the 16 hex digits after it carry 64 bits.
    EXPECT_GE(folder.size(), 4 + 16) << "at least 64 bits of secret, in hex";
    const Reply signedIn = ann->Get(kLoginPage);
    EXPECT_TRUE(signedIn.Input(QStringLiteral("FILE1")).has_value());

    // Log-out answers with a 303 redirect, which the client does not follow. Afterwards the log-in
    // page shows no folder.
    EXPECT_EQ(ann->PostForm(QStringLiteral("/logout"), {}).status, 303);
    EXPECT_EQ(ann->Folder(), QString());
    // A failed log-in must not create a session, so the folder stays empty until the right
    // password is given.
    EXPECT_FALSE(ann->LogIn(QStringLiteral("ann"), QStringLiteral("wrong password!")));
    EXPECT_EQ(ann->Folder(), QString());
    EXPECT_TRUE(ann->LogIn(QStringLiteral("ann"), kPassword));
    EXPECT_EQ(ann->Folder(), folder);

    // A session cookie is HttpOnly and SameSite=Lax.
    auto bob = Client();
    // Loading the token first means the sign-up exchange sets no csrf cookie of its own, so the
    // Set-Cookie read from that reply is expected to be the session's.
    bob->FormToken();
    const Reply signUp =
        bob->PostForm(QStringLiteral("/signup"), {{QStringLiteral("name"), QStringLiteral("bob")},
                                                  {QStringLiteral("password"), kPassword}});
    const QByteArray cookie = signUp.Header("Set-Cookie");
    EXPECT_TRUE(cookie.startsWith("ov_session=")) << cookie.toStdString();
    EXPECT_TRUE(cookie.contains("HttpOnly"));
    EXPECT_TRUE(cookie.contains("SameSite=Lax"));
}

TEST_P(CommunitySiteTest, SignUpRefusesBadNamesShortPasswordsAndTakenNames) {
    auto ann = Client();
    Member(*ann, QStringLiteral("ann"));
    struct Case {
        QString name;
        QString password;
        int status;
    };
    // Expected refusals: a taken name gives 409. A nine-character password, a capital letter, a
    // two-letter name, markup and a hyphen (the separator between name and secret in a folder)
    // each give 400.
    const Case cases[] = {
        {QStringLiteral("ann"), kPassword, 409},
        {QStringLiteral("zoe"), QStringLiteral("123456789"), 400},
        {QStringLiteral("Zoe"), kPassword, 400},
        {QStringLiteral("zo"), kPassword, 400},
        {QStringLiteral("zoe<script>"), kPassword, 400},
        {QStringLiteral("zoe-1"), kPassword, 400},
    };
    for (const Case& c : cases) {
        // A fresh client per case, so ann's session can't hide whether a refused sign-up still
        // signed the visitor in; the empty Folder shows that it did not.
        auto client = Client();
        const Reply reply =
            client->PostForm(QStringLiteral("/signup"), {{QStringLiteral("name"), c.name},
                                                         {QStringLiteral("password"), c.password}});
        EXPECT_EQ(reply.status, c.status) << c.name.toStdString();
        EXPECT_EQ(client->Folder(), QString()) << c.name.toStdString();
    }
}

TEST_P(CommunitySiteTest, FormsWithoutTheVisitorsTokenAreRefused) {
    auto ann = Client();
    const QString folder = Member(*ann, QStringLiteral("ann"));
    const QList<QPair<QString, QString>> login = {{QStringLiteral("name"), QStringLiteral("ann")},
                                                  {QStringLiteral("password"), kPassword}};
    struct Case {
        QString path;
        QList<QPair<QString, QString>> fields;
    };
    // Every form that changes state is listed, the log-in page with its query included. None of
    // them may act without the visitor's own token.
    const Case cases[] = {
        {QStringLiteral("/logout"), {}},
        {QStringLiteral("/settings/folder"), {}},
        {QStringLiteral("/settings/password"),
         {{QStringLiteral("current"), kPassword},
          {QStringLiteral("password"), QStringLiteral("another long one")}}},
        {QStringLiteral("/signup"),
         {{QStringLiteral("name"), QStringLiteral("eve")},
          {QStringLiteral("password"), kPassword}}},
        {kLoginPage, login},
    };
    for (const Case& c : cases) {
        // Each form is tried twice: first with no csrf field, then with a 48-character token that
        // was never issued to this client and so does not match its cookie. Both must get 403.
        EXPECT_EQ(ann->PostForm(c.path, c.fields, false).status, 403) << c.path.toStdString();
        auto forged = c.fields;
        forged.append({QStringLiteral("csrf"), QString(48, QLatin1Char('a'))});
        EXPECT_EQ(ann->PostForm(c.path, forged, false).status, 403) << c.path.toStdString();
    }
    // Nothing changed: still signed in, same folder, same password, no "eve".
    EXPECT_EQ(ann->Folder(), folder);
    // Two successful log-ins from fresh clients show that the refused password change left
    // kPassword in place.
    EXPECT_TRUE(Client()->LogIn(QStringLiteral("ann"), kPassword));
    EXPECT_TRUE(Client()->LogIn(QStringLiteral("ann"), kPassword));
    auto eve = Client();
    // The refused sign-up created no account, so logging in as eve fails.
    EXPECT_FALSE(eve->LogIn(QStringLiteral("eve"), kPassword));
}

TEST_P(CommunitySiteTest, WrongPasswordsSpendABudgetPerAccount) {
    auto ann = Client();
    Member(*ann, QStringLiteral("ann"));
    auto attacker = Client();
    // Five wrong guesses for one account from one client.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(
            attacker->LogIn(QStringLiteral("ann"), QStringLiteral("guess number %1").arg(i)));
    const Reply refused =
        attacker->PostForm(kLoginPage, {{QStringLiteral("name"), QStringLiteral("ann")},
                                        {QStringLiteral("password"), kPassword}});
    // After those five guesses, even the right password from the same client is refused with 429
    // and gives no session.
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(attacker->Folder(), QString());
    // The budget is the account's: the right password from elsewhere is refused too.
    auto elsewhere = Client();
    EXPECT_FALSE(elsewhere->LogIn(QStringLiteral("ann"), kPassword));
    EXPECT_EQ(elsewhere->Folder(), QString());
}

TEST_P(CommunitySiteTest, WrongPasswordsSpendABudgetPerAddress) {
    auto attacker = Client();
    // Twenty failed log-ins for twenty different names, none of which exist, so no single
    // account's budget is spent, only the address's.
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(attacker->LogIn(QStringLiteral("user%1").arg(i), kPassword));
    auto ann = Client();
    Member(*ann, QStringLiteral("ann"));
    // Signing up still works after the twenty failures, but ann's first log-in from that address
    // is refused with 429 because the address budget is spent.
    EXPECT_EQ(attacker
                  ->PostForm(kLoginPage, {{QStringLiteral("name"), QStringLiteral("ann")},
                                          {QStringLiteral("password"), kPassword}})
                  .status,
              429);
}

TEST_P(CommunitySiteTest, HostileUploadsAreRefusedAndNothingIsStored) {
    auto ann = Client();
    const QString folder = Member(*ann, QStringLiteral("ann"));
    // body is a valid upload. cut raises one stated length in it by one, so that length no longer
    // matches its part.
    const QByteArray body = ProgramBody(Jpeg(10));
    const QByteArray cut = QByteArray(body).replace("Content-length: 6", "Content-length: 7");
    struct Case {
        const char* what;
        QString folder;
        QString room;
        QByteArray body;
        QByteArray type;
        int status;
    };
    // The folder must match a member's whole name and secret: "bob" joined to ann's secret is
    // unknown, so it gets 404. Room 7 and any malformed body get 400, a non-JPEG part 415, and a 3
    // MiB (3,145,728-byte) part 413.
    const Case cases[] = {
        {"unknown folder", QStringLiteral("ann-0000000000000000"), QStringLiteral("1"), body,
         kUploadType, 404},
        {"no folder", QString(), QStringLiteral("1"), body, kUploadType, 404},
        {"another member's name", QStringLiteral("bob") + folder.mid(3), QStringLiteral("1"), body,
         kUploadType, 404},
        {"wrong room", folder, QStringLiteral("7"), body, kUploadType, 400},
        {"wrong lengths", folder, QStringLiteral("1"), cut, kUploadType, 400},
        {"missing boundary", folder, QStringLiteral("1"), body, "multipart/mixed", 400},
        {"plain form", folder, QStringLiteral("1"), "FILE1=x", "application/x-www-form-urlencoded",
         400},
        {"not a JPEG", folder, QStringLiteral("1"), ProgramBody(QByteArray(5000, 'x')), kUploadType,
         415},
        {"oversized", folder, QStringLiteral("1"), ProgramBody(QByteArray(3 << 20, '\xff')),
         kUploadType, 413},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Upload(c.folder, c.room, c.body, c.type).status, c.status) << c.what;
    // None of the refused uploads stored a file, and ann's picture does not exist yet; one valid
    // upload then stores exactly one.
    EXPECT_EQ(StoredPictures(), 0);
    EXPECT_EQ(Client()->Get(QStringLiteral("/cam/ann/picture.jpg")).status, 404);
    EXPECT_EQ(Upload(folder, QStringLiteral("1"), body).status, 200);
    EXPECT_EQ(StoredPictures(), 1);
}

TEST_P(CommunitySiteTest, ARenewedFolderInvalidatesTheOldOne) {
    auto ann = Client();
    const QString old = Member(*ann, QStringLiteral("ann"));
    EXPECT_EQ(Upload(old, QStringLiteral("0"), ProgramBody(Jpeg(1))).status, 200);
    // Renewing the folder answers 200 with a page, unlike log-out's redirect, and the page the
    // client loads next shows the new folder.
    EXPECT_EQ(ann->PostForm(QStringLiteral("/settings/folder"), {}).status, 200);
    const QString renewed = ann->Folder();
    EXPECT_NE(renewed, old);
    EXPECT_TRUE(renewed.startsWith(QStringLiteral("ann-")));
    // The old folder is now unknown, and its refused upload adds no file: the count stays at the
    // one picture stored under the old folder.
    EXPECT_EQ(Upload(old, QStringLiteral("0"), ProgramBody(Jpeg(2))).status, 404);
    EXPECT_EQ(StoredPictures(), 1);
    EXPECT_EQ(Upload(renewed, QStringLiteral("0"), ProgramBody(Jpeg(3))).status, 200);
    // The served picture is byte-for-byte the last upload made through the renewed folder.
    EXPECT_EQ(Client()->Get(QStringLiteral("/cam/ann/picture.jpg")).body, Jpeg(3));
}

// Room 1 asks for the community page and room 0 for the member's own page. The room sent with the
// latest upload decides where the camera shows.
TEST_P(CommunitySiteTest, TheCommunityPageShowsCamerasThatAskedForItAndKeepsTheLastNine) {
    auto ann = Client();
    auto bob = Client();
    const QString annFolder = Member(*ann, QStringLiteral("ann"));
    const QString bobFolder = Member(*bob, QStringLiteral("bob"));
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(Upload(annFolder, QStringLiteral("1"), ProgramBody(Jpeg(i))).status, 200);
    ASSERT_EQ(Upload(bobFolder, QStringLiteral("0"), ProgramBody(Jpeg(200))).status, 200);

    const QString community = Client()->Get(QStringLiteral("/")).Text();
    EXPECT_TRUE(community.contains(QStringLiteral("/cam/ann/picture.jpg")));
    EXPECT_FALSE(community.contains(QStringLiteral("/cam/bob")));
    // The folder's secret is everything after the four-character "ann-" prefix, and it must not
    // appear in the public page.
    EXPECT_FALSE(community.contains(annFolder.mid(4))) << "the secret never shows";

    const Reply annPicture = Client()->Get(QStringLiteral("/cam/ann/picture.jpg"));
    EXPECT_EQ(annPicture.status, 200);
    // Of ann's twelve uploads, the newest (shade 11) is the one served.
    EXPECT_EQ(annPicture.body, Jpeg(11));
    // max-age=1 lets a viewer cache the picture for only one second, so it keeps fetching new
    // ones.
    EXPECT_EQ(annPicture.Header("Cache-Control"), "max-age=1");
    EXPECT_EQ(annPicture.Header("Content-Type"), "image/jpeg");
    EXPECT_EQ(Client()->Get(QStringLiteral("/cam/bob/picture.jpg")).body, Jpeg(200));
    EXPECT_TRUE(Client()
                    ->Get(QStringLiteral("/cam/bob"))
                    .Text()
                    .contains(QStringLiteral("/cam/bob/picture.jpg")));
    EXPECT_EQ(Client()->Get(QStringLiteral("/cam/nobody")).status, 404);
    // Ann's twelve uploads leave nine files and bob's one upload leaves one, so older pictures are
    // pruned per camera.
    EXPECT_EQ(StoredPictures(), 9 + 1);

    // Bob moves to the community page, Ann to her own.
    ASSERT_EQ(Upload(bobFolder, QStringLiteral("1"), ProgramBody(Jpeg(201))).status, 200);
    // Bob's latest upload is now for room 1 and ann's for room 0, so the community page swaps
    // them.
    ASSERT_EQ(Upload(annFolder, QStringLiteral("0"), ProgramBody(Jpeg(12))).status, 200);
    const QString after = Client()->Get(QStringLiteral("/")).Text();
    EXPECT_TRUE(after.contains(QStringLiteral("/cam/bob/picture.jpg")));
    EXPECT_FALSE(after.contains(QStringLiteral("/cam/ann")));
}

TEST_P(CommunitySiteTest, WatchersAreCountedOncePerAddress) {
    auto ann = Client();
    const QString folder = Member(*ann, QStringLiteral("ann"));
    ASSERT_EQ(Upload(folder, QStringLiteral("1"), ProgramBody(Jpeg(5))).status, 200);
    auto viewer = Client();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(viewer->Get(QStringLiteral("/cam/ann/picture.jpg")).status, 200);
    // Behind a proxy on this machine, the address it names counts.
    for (const char* address : {"192.0.2.7", "192.0.2.8", "192.0.2.7"})
        EXPECT_EQ(viewer
                      ->Get(QStringLiteral("/cam/ann/picture.jpg"),
                            {{QByteArrayLiteral("X-Real-IP"), QByteArray(address)}})
                      .status,
                  200);
    // Both the now count and the today count are 3. A visitor who is not signed in gets "Not
    // logged in" instead of counts.
    const QString watchers = ann->Get(QStringLiteral("/WebCamWhosWatching.asp?WCR=1")).Text();
    EXPECT_TRUE(watchers.contains(QStringLiteral("Watching now <b>3</b>")))
        << watchers.toStdString();
    EXPECT_TRUE(watchers.contains(QStringLiteral("Today <b>3</b>"))) << watchers.toStdString();
    const QString signedOut = Client()->Get(QStringLiteral("/WebCamWhosWatching.asp")).Text();
    EXPECT_TRUE(signedOut.contains(QStringLiteral("Not logged in")));
}

TEST_P(CommunitySiteTest, ValuesAreEscapedInPages) {
    auto ann = Client();
    Member(*ann, QStringLiteral("ann"));
    // The name is a percent-encoded script tag. The 404 page must not echo it back decoded and
    // raw.
    const Reply page = Client()->Get(QStringLiteral("/cam/%3Cscript%3Ealert(1)%3C%2Fscript%3E"));
    EXPECT_EQ(page.status, 404);
    EXPECT_FALSE(page.Text().contains(QStringLiteral("<script>alert")));
}

TEST_P(CommunitySiteTest, EachRequestIsLoggedWithoutTheFolderSecret) {
    auto ann = Client();
    const QString folder = Member(*ann, QStringLiteral("ann"));
    ASSERT_EQ(Upload(folder, QStringLiteral("1"), ProgramBody(Jpeg(5))).status, 200);
    const QString log = site_->Log();
    // The log line shows the level, the client address, the method, the path without its query and
    // the status, so the VF secret in the query is left out.
    EXPECT_TRUE(log.contains(QStringLiteral("info 127.0.0.1 POST /WebCamUpload.asp 200")))
        << log.toStdString();
    // The secret (the folder without "ann-") appears nowhere in the whole log.
    EXPECT_FALSE(log.contains(folder.mid(4)));
}

TEST_P(CommunitySiteTest, TwoProcessesShareMembersPicturesAndCounts) {
    // A second process on the same data folder and database, logging to its own file so the two
    // logs stay apart.
    CommunitySite other(data_.path(), database_, QStringLiteral("other.log"));
    ASSERT_TRUE(other.Start()) << other.Log().toStdString();
    auto ann = Client();
    const QString folder = Member(*ann, QStringLiteral("ann"));
    SiteClient annOnOther(other.Host());
    EXPECT_TRUE(annOnOther.LogIn(QStringLiteral("ann"), kPassword));
    EXPECT_EQ(annOnOther.Folder(), folder);

    // Uploads alternate between the processes; each serves the newest, whichever took it.
    for (int i = 0; i < 12; ++i) {
        // Even uploads go to the first process and odd ones to the second. Right after each one,
        // both processes must serve that exact picture.
        const QString host = i % 2 ? other.Host() : site_->Host();
        ASSERT_EQ(SiteClient(host)
                      .Post(QStringLiteral("/WebCamUpload.asp?VF=%1&WCR=1").arg(folder),
                            ProgramBody(Jpeg(i)), kUploadType)
                      .status,
                  200);
        EXPECT_EQ(Client()->Get(QStringLiteral("/cam/ann/picture.jpg")).body, Jpeg(i));
        EXPECT_EQ(SiteClient(other.Host()).Get(QStringLiteral("/cam/ann/picture.jpg")).body,
                  Jpeg(i));
    }
    // After twelve uploads split between the two processes, nine files remain, so pruning works
    // across the processes.
    EXPECT_EQ(StoredPictures(), 9);
    EXPECT_TRUE(SiteClient(other.Host())
                    .Get(QStringLiteral("/"))
                    .Text()
                    .contains(QStringLiteral("/cam/ann/picture.jpg")));

    // Watchers seen by one process are counted by the other; the budget is shared too.
    Client()->Get(QStringLiteral("/cam/ann/picture.jpg"),
                  {{QByteArrayLiteral("X-Real-IP"), QByteArrayLiteral("192.0.2.9")}});
    const QString watchers = annOnOther.Get(QStringLiteral("/WebCamWhosWatching.asp")).Text();
    EXPECT_TRUE(watchers.contains(QStringLiteral("Watching now <b>2</b>")))
        << watchers.toStdString();
    // Five guesses, three sent to the first process (even i) and two to the second, use up one
    // shared budget.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(SiteClient(i % 2 ? other.Host() : site_->Host())
                         .LogIn(QStringLiteral("ann"), QStringLiteral("guess number %1").arg(i)));
    // After the shared budget is spent, the right password sent to the second process gets 429.
    EXPECT_EQ(SiteClient(other.Host())
                  .PostForm(kLoginPage, {{QStringLiteral("name"), QStringLiteral("ann")},
                                         {QStringLiteral("password"), kPassword}})
                  .status,
              429);
}

INSTANTIATE_TEST_SUITE_P(Databases, CommunitySiteTest,
                         testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const testing::TestParamInfo<Backend>& info) {
                             // The generator names each run by its backend, giving test names that
                             // end in Sqlite or Postgres.
                             return info.param == Backend::Sqlite ? std::string("Sqlite")
                                                                  : std::string("Postgres");
                         });

} // namespace

// A stranger who sends an endless body is cut off once the unanswered bytes pass the listener's
// bound, long before the body would end, and the site goes on answering others.
TEST(CommunitySiteConnections, AnEndlessBodyIsCutOff) {
    QTemporaryDir data;
    CommunitySite site(data.path());
    ASSERT_TRUE(site.Start()) << site.Log().toStdString();
    const QStringList host = site.Host().split(u':');

    QTcpSocket socket;
    socket.connectToHost(host[0], host[1].toUShort());
    ASSERT_TRUE(socket.waitForConnected(5000));
    // The declared body length is 256 MiB (268,435,456 bytes), far more than the test intends to
    // send before the connection is closed.
    constexpr qint64 kDeclared = 256LL << 20;
    // Only the headers are sent here; the body follows in chunks, and the site must act before the
    // stated length arrives.
    socket.write("POST /WebCamUpload.asp?VF=x&WCR=1 HTTP/1.1\r\nHost: " + host[0].toLatin1() +
                 "\r\nContent-Type: multipart/mixed; boundary=B\r\nContent-Length: " +
                 QByteArray::number(kDeclared) + "\r\n\r\n");
    const QByteArray chunk(64 * 1024, 'x');
    qint64 sent = 0;
    // Each 64 KiB chunk is queued only while fewer than four chunks (256 KiB) are still waiting,
    // so a closed connection is noticed soon. waitForBytesWritten drives the socket without an
    // event loop, for at most one second per pass.
    while (sent < kDeclared && socket.state() == QAbstractSocket::ConnectedState) {
        if (socket.bytesToWrite() < 4 * chunk.size()) {
            socket.write(chunk);
            sent += chunk.size();
        }
        socket.waitForBytesWritten(1000);
    }
    // The connection has to be closed before a quarter of the declared body, 64 MiB, was sent.
    EXPECT_LT(sent, kDeclared / 4) << "bytes sent before the site closed the connection";

    // After the cut-off, the same site still answers a normal request.
    EXPECT_EQ(SiteClient(site.Host()).Get(QStringLiteral("/")).status, 200);
}
