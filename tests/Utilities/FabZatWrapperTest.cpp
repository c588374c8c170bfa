// The 3D-print service client against a stand-in service over loopback HTTPS, judged from the
// service's request log and the client's signals: the session, the login and its file, the
// price, the address, the order and its upload, the password reset, and how each ends when the
// service or the network misbehaves.
#include "PrintServiceFixture.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSettings>

#include "support/FloodServer.h"
#include "support/LateNetworkManager.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>

namespace {

using namespace printtest;
using dmvtest::FakePrintService;
using Request = FakePrintService::Request;
using Response = FakePrintService::Response;

// The key of the token endpoint, in the "METHOD path" form that the service's request log and its
// route overrides share. Publisher and customer logins both arrive under it, so a test that counts
// one kind has to look at the username in the form.
const QByteArray kToken = "POST /oauth/v2/token";

// One decoded part. Its body holds the raw bytes between the blank line after the part's headers
// and the line break before the next delimiter, so tests can compare it byte for byte.
struct Part {
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// The parts of a multipart/form-data body, in order.
std::vector<Part> multipartParts(const Request& request)
{
    const QByteArray type = request.headers.value("content-type");
    // "boundary=" is nine characters long, so the value starts nine past its position. The rest of
    // the header is taken, so the boundary has to be its last parameter.
    QByteArray boundary = type.mid(type.indexOf("boundary=") + 9);
    // MIME allows the boundary value in quotes. They belong to the header and don't appear in the
    // body, so they must go before the delimiter is built.
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    std::vector<Part> parts;
    const QByteArray delimiter = "--" + boundary;
    int at = request.body.indexOf(delimiter);
    while (at >= 0) {
        const int start = at + delimiter.size();
        // The closing delimiter is the ordinary one followed by two more dashes. Without this stop
        // the epilogue would be read as one more part.
        if (request.body.mid(start, 2) == "--")
            break;
        // The line break before a delimiter belongs to the delimiter and not to the part, so the
        // search includes it and the part's body ends exactly where the sender ended it.
        const int next = request.body.indexOf("\r\n" + delimiter, start);
        // Skips the line break after the delimiter. With start at 40 and next at 100, mid(42, 58)
        // takes bytes 42 to 99. When no further delimiter follows, the piece runs to the end of
        // the request.
        const QByteArray piece = request.body.mid(start + 2, (next < 0 ? request.body.size() : next) - start - 2);
        const int split = piece.indexOf("\r\n\r\n");
        Part part;
        // Splitting at the line feed leaves the carriage return at the end of the line, and
        // trimming the value removes it. Lines without a name before a colon are passed over.
        for (const QByteArray& line : piece.left(split).split('\n')) {
            const int colon = line.indexOf(':');
            if (colon > 0)
                part.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // The four bytes skipped are the two line breaks that make up the blank line after the
        // headers.
        part.body = piece.mid(split + 4);
        parts.push_back(part);
        // Steps over the line break found with the delimiter, so that "at" points at the dashes
        // again, as it did after the first search. With next at 100 the loop continues at 102, and
        // -1 ends it.
        at = next < 0 ? -1 : next + 2;
    }
    return parts;
}

// Makes an empty login message through protobuf's generated pool, by its full type name, so this
// test needs no generated header for it. The caller owns the message. It is null when no such type
// is linked into the program, and readLoginFile then returns no fields.
std::unique_ptr<google::protobuf::Message> loginMessage()
{
    const google::protobuf::Descriptor* type =
        google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName("proto.core.FabZatLogin");
    return std::unique_ptr<google::protobuf::Message>(
        type ? google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New() : nullptr);
}

// The login file's fields present, as name -> value.
std::map<std::string, std::string> readLoginFile()
{
    // The result stays empty when the file is missing, can't be opened or doesn't parse, so a test
    // that expects a field fails at its lookup or comparison rather than in here.
    std::map<std::string, std::string> fields;
    QFile file(FabZatWrapper::loginFilePath());
    std::unique_ptr<google::protobuf::Message> message = loginMessage();
    if (!message || !file.open(QIODevice::ReadOnly))
        return fields;
    const QByteArray bytes = file.readAll();
    if (!message->ParseFromArray(bytes.constData(), bytes.size()))
        return fields;
    // ListFields reports the fields that are set. A password that was never written is therefore a
    // missing key and not an empty text, which is what the tests count.
    std::vector<const google::protobuf::FieldDescriptor*> present;
    message->GetReflection()->ListFields(*message, &present);
    // GetString is valid for string fields alone, so this reader relies on each field of the login
    // message being a string, the address id included.
    for (const auto* field : present)
        fields[field->name()] = message->GetReflection()->GetString(*message, field);
    return fields;
}

// Writes a login file as an earlier visit would have left it. It must run before the client that
// is to read it is made. The names must be fields of the message, as reflection looks them up. An
// assertion that fails in here leaves this function but not the test that called it.
void writeLoginFile(const std::map<std::string, std::string>& fields)
{
    std::unique_ptr<google::protobuf::Message> message = loginMessage();
    for (const auto& f : fields)
        message->GetReflection()->SetString(message.get(), message->GetDescriptor()->FindFieldByName(f.first), f.second);
    QFile file(FabZatWrapper::loginFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(message->SerializeAsString()));
}

// ---------------------------------------------------------------------------------------------
// Session and countries

TEST_F(PrintServiceTest, AFirstCustomerGetsATokenTheCountriesAndAnEmptyLogin)
{
    ASSERT_TRUE(started);
    FabZatWrapper& c = clientWithSession();
    // The token comes first because the countries request carries it. The list is compared whole,
    // so an extra or repeated request fails here too.
    EXPECT_EQ(service.calls(), QStringList({"POST /oauth/v2/token", "GET /v1/countries"}));
    const Request token = service.log()[0];
    EXPECT_EQ(formKeys(token.body), QStringList({"client_id", "client_secret", "username", "password", "grant_type"}));
    EXPECT_EQ(token.headers.value("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(formValue(token.body, "username"), print::kPublisherEmail);
    EXPECT_EQ(dmvtest::accessToken(service.log()[1]), print::kPublisherToken);

    EXPECT_EQ(events.names, QStringList({"userLoginSuccess"}));
    EXPECT_EQ(events.loginEmail, "");
    // An id of -1 marks an address the service has not given an id yet. After a successful
    // submission the id is zero or more.
    EXPECT_EQ(events.loginAddress.id, -1);
    EXPECT_TRUE(events.loginAddress.lastname.isEmpty() && events.loginAddress.address1.isEmpty());

    // Sorted by label as texts compare, the take-away entry and the undelivered one left out.
    QStringList labels;
    for (const auto& country : c.countries())
        labels << country.label;
    // The order is by character code, not by the rules of a language: É (U+00C9) comes after the
    // ASCII letters, so "États-Unis" ends up last. Language-aware sorting would put it between
    // Belgique and France and move the indexes other tests rely on: 0 Allemagne, 1 Belgique, 2
    // France, 3 Royaume-Uni, 4 États-Unis.
    EXPECT_EQ(labels, QStringList({"Allemagne", "Belgique", "France", "Royaume-Uni", "États-Unis"}));
    EXPECT_EQ(c.undeliveredCountries(), "\nAntarctique");
    // The service's id and the position in the list are unrelated: France sits at index 2 and has
    // id 1. Forms send the id or the code, not the index.
    EXPECT_EQ(c.countries()[2].id, 1);
    EXPECT_FLOAT_EQ(c.countries()[0].vatRate, 19.f);
    ASSERT_NE(c.selectedCountry(), nullptr);
    EXPECT_EQ(c.selectedCountry()->code, "FR");
    EXPECT_EQ(c.currentCountryIndex(), 2);
    EXPECT_EQ(c.address().countryIndex, 2);

    // Again: nothing more to ask.
    c.ensureSession();
    // Read without waiting: with a session already up, ensureSession emits its signal before it
    // returns.
    EXPECT_EQ(events.count("userLoginSuccess"), 2);
    EXPECT_EQ(service.log().size(), 2u);
}

// Runs the session with a given device country. The parameter is the device's country code and the
// index expected in the sorted list.
class DeviceCountryTest : public PrintServiceTest, public ::testing::WithParamInterface<std::pair<const char*, int>> {
protected:
    // The code goes through the fixture's constructor, so it is settled before the test body makes
    // the client whose selection depends on it.
    DeviceCountryTest() : PrintServiceTest(GetParam().first) {}
};

TEST_P(DeviceCountryTest, TheDeviceCountryIsSelectedAndAnUnknownOneGivesTheFirst)
{
    FabZatWrapper& c = clientWithSession();
    EXPECT_EQ(c.currentCountryIndex(), GetParam().second);
    EXPECT_EQ(c.address().countryIndex, GetParam().second);
}

// The indexes are positions in the sorted list of five. "be" shows that the case of the code
// doesn't matter. ZZ and TA have no entry in the client's list, so both fall back to index 0,
// Allemagne.
INSTANTIATE_TEST_SUITE_P(Countries, DeviceCountryTest,
                         ::testing::Values(std::make_pair("GB", 3), std::make_pair("be", 1), std::make_pair("US", 4),
                                           std::make_pair("ZZ", 0), std::make_pair("TA", 0)));

TEST_F(PrintServiceTest, AChosenCountryOutlivesTokenRenewalsAndIndexesOutsideTheListAreIgnored)
{
    // Set before the session starts, because the first token is fetched with it and its lifetime
    // is what runs out below.
    service.tokenLifetimeSeconds = 60;
    FabZatWrapper& c = clientWithSession();
    c.setCurrentCountryIndex(1); // Belgique
    // With five countries the valid indexes are 0 to 4, so 5 is the first one past the end. An
    // ignored index must leave the earlier choice, 1, and not fall back to a default.
    for (int index : {-1, 5, 99})
        c.setCurrentCountryIndex(index);
    EXPECT_EQ(c.currentCountryIndex(), 1);
    // The clock counts in milliseconds: 61000 is one second past the 60 second lifetime. Moving
    // the test's clock replaces a real wait.
    now += 61000; // the token has expired: the next price renews it
    priced(c);
    // The renewal asks for a token and not for the countries again. The list and the selection in
    // it therefore survive, which the country code of the price below confirms.
    EXPECT_EQ(service.calls(), QStringList({"POST /oauth/v2/token", "GET /v1/countries", "POST /oauth/v2/token", "POST /v1/price"}));
    std::vector<Part> parts = multipartParts(service.log().back());
    ASSERT_EQ(parts.size(), 8u);
    EXPECT_EQ(parts[2].body, "BE");
    EXPECT_EQ(c.selectedCountry()->code, "BE");
    // A new visit starts from the device's country again.
    c.reset();
    EXPECT_EQ(c.selectedCountry()->code, "FR");
}

// ---------------------------------------------------------------------------------------------
// Price

TEST_F(PrintServiceTest, APriceSendsItsPartsInOrderAndReportsTheTextsOfTheCurrentScale)
{
    FabZatWrapper& c = clientWithSession();
    // The model holds '+', '/' and '=', the Base64 characters that a form encoding would have to
    // escape. In a multipart body they travel as they are, so the last part must equal this text
    // exactly.
    const QByteArray model = "UEsDBBQAAAAIAAAAIQBleHBvcnQub2Jq+/89==";
    c.setPromotionCode("PRINTEMPS");
    QList<float> progress;
    QObject::connect(&c, &FabZatWrapper::onPriceProgress, [&](float p) { progress << p; });
    // The height is written with six significant digits, so 1.23456789 arrives as "1.23457" in the
    // parts below.
    c.requestPrice(priceFile(model), 1.23456789f);
    ASSERT_TRUE(events.waitFor("price"));

    const std::vector<Request> sent = service.requests("POST /v1/price");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(dmvtest::accessToken(sent[0]), print::kPublisherToken);
    EXPECT_TRUE(sent[0].headers.value("content-type").startsWith("multipart/form-data; boundary="));
    const std::vector<Part> parts = multipartParts(sent[0]);
    // The order of the parts is checked as well as their content. Other tests pick parts by
    // position: 1 for the currency, 2 for the country and 5 for the height.
    const char* names[] = {"shopId", "currencyCode", "countryCode", "promoCode", "items[0][keyIdentifier]",
                           "items[0][height]", "items[0][quantity]", "items[0][file]"};
    const QByteArray values[] = {"202", c.currencyCode().toLatin1(), "FR", "PRINTEMPS", "TestKeyIdDomovia", "1.23457", "1", model};
    ASSERT_EQ(parts.size(), 8u);
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].headers.value("content-disposition"), QByteArray("form-data; name=\"") + names[i] + "\"") << i;
        // The model is sent like a plain field: its part is text/plain as well and its disposition
        // carries no file name.
        EXPECT_EQ(parts[i].headers.value("content-type"), "text/plain") << i;
        EXPECT_EQ(parts[i].body, values[i]) << i;
    }
    EXPECT_FALSE(progress.isEmpty());
    // Progress is a fraction, so the end of the upload is 1 and not 100.
    EXPECT_FLOAT_EQ(progress.last(), 1.f);

    const QString point = QLocale::system().decimalPoint();
    // Builds the expected text with the machine's decimal point: "42.50" becomes "42,50 €" where
    // the comma is used. The amounts passed here stay below a thousand, so no group separator has
    // to be handled.
    const auto text = [&](const char* number) { return QString::fromLatin1(number).replace('.', point) + " €"; };
    // The slots are positional, and other tests use the same numbers: 0 and 1 are the totals with
    // standard and express shipping, 2 the price of the model, 4 and 5 the two shipping prices,
    // and 6 the error text. The figures add up: 35.00 + 7.50 = 42.50 and 35.00 + 22.25 = 57.25.
    EXPECT_EQ(events.price, QStringList({text("42.50"), text("57.25"), text("35.00"), text("7.08"), text("7.50"),
                                         text("22.25"), "", "false", text("0.00")}));
    EXPECT_TRUE(c.hasValidPrice());
    EXPECT_EQ(c.pricedCountry(), c.selectedCountry());

    // The other scale's price changes nothing of this one's (the order shows it).
    c.setScaleIndex(1);
    // A price belongs to the scale it was asked for. Moving to scale 1 leaves no valid price
    // there, while going back to scale 0 below makes the first one valid again without a new
    // request.
    EXPECT_FALSE(c.hasValidPrice());
    // Changes what the service answers from now on. The price already held for scale 0 is not
    // affected, so a client that shared one price between scales would show 99.00 for both.
    service.priceAnswer["totalAllWithStandardShipping"] = 99.0;
    priced(c);
    EXPECT_EQ(events.price[0], text("99.00"));
    c.setScaleIndex(0);
    EXPECT_TRUE(c.hasValidPrice());
}

// The request's currency follows the system locale and the texts its number format; the
// service's currency picks the symbol. Run by CTest under the C, French, US and British locales.
TEST_F(PrintServiceTest, PriceTextsFollowTheSystemLocale)
{
    // What one system locale leads to: the currency the client asks for, and how it writes a
    // number. The two are separate from the symbol, which comes from the currency in the service's
    // answer.
    struct LocaleCase {
        const char* name;
        const char* requestCurrency;
        const char* number; // 1234.5 with two decimals
    };
    // The French group separator is the narrow no-break space U+202F, not an ordinary space, so
    // the escape must stay for the comparison to hold.
    const LocaleCase locales[] = {{"C", "EUR", "1,234.50"},
                                  {"fr_FR", "EUR", "1\u202f234,50"},
                                  {"en_US", "USD", "1,234.50"},
                                  {"en_GB", "GBP", "1,234.50"}};
    const QString name = QLocale::system().name();
    const LocaleCase* current = nullptr;
    // The process has one system locale, so at most one row applies in a run. On a locale without
    // a row the test is skipped rather than failed, as there is no expected text to compare with.
    for (const LocaleCase& l : locales)
        if (name == QLatin1String(l.name))
            current = &l;
    if (!current)
        GTEST_SKIP() << "no expectations for the locale " << name.toStdString();

    struct CurrencyCase {
        const char* code;
        QString expected;
    };
    const QString number = QString::fromUtf8(current->number);
    // The dollar sign goes before the number, the pound and the euro after it. CHF stands for a
    // currency without a symbol of its own here and takes the euro form.
    const CurrencyCase currencies[] = {{"USD", "$" + number}, {"GBP", number + " £"}, {"EUR", number + " €"}, {"CHF", number + " €"}};
    FabZatWrapper& c = clientWithSession();
    EXPECT_EQ(c.currencyCode(), current->requestCurrency);
    for (const CurrencyCase& currency : currencies) {
        // The answer's currency is changed for each price while the client's own request currency
        // stays the same, so the symbol can only have come from the answer.
        service.priceAnswer["currencyCode"] = currency.code;
        service.priceAnswer["totalAllWithStandardShipping"] = 1234.5;
        priced(c);
        EXPECT_EQ(events.price[0], currency.expected) << currency.code;
    }
    EXPECT_EQ(multipartParts(service.requests("POST /v1/price")[0])[1].body, current->requestCurrency);
}

TEST_F(PrintServiceTest, ARefusedPriceGivesEmptyTotalsAndTheServiceText)
{
    FabZatWrapper& c = clientWithSession();
    priced(c);
    // Kept from an accepted price, to show below which texts a refusal clears and which it leaves.
    const QStringList good = events.price;
    const QByteArray refusal = R"({"code":400,"message":"Ce code promo a déjà été utilisé"})";
    service.route("POST /v1/price", [&](const Request&) { return Response{400, refusal}; });
    priced(c);
    EXPECT_EQ(events.price[0], "");
    EXPECT_EQ(events.price[1], "");
    EXPECT_EQ(events.price.mid(2, 4), good.mid(2, 4)); // the other texts stay
    // The service's answer is handed on whole, as the raw JSON text and not just its message, and
    // with its accents intact.
    EXPECT_EQ(events.price[6], QString::fromUtf8(refusal));
    // A refusal gives a bare "0" here, where an accepted price gives an amount with decimals and a
    // currency.
    EXPECT_EQ(events.price[8], "0");
    EXPECT_FALSE(c.hasValidPrice());
    EXPECT_EQ(c.lastFailure(), Failure::OrderRejected);

    // A model file that was never written is not sent, and the answer still comes.
    const size_t sent = service.requests("POST /v1/price").size();
    c.requestPrice(backupFolder() + "/never-written.zip_base64", 1.f);
    // The count is cumulative: two prices were answered above, so this waits for the third.
    // Waiting for one would return at once and read the old texts.
    ASSERT_TRUE(events.waitFor("price", 3));
    EXPECT_EQ(events.price[6], "missing_input");
    // The count was taken after the refused price and just before this request, so an unchanged
    // number proves that the missing file was noticed before anything was sent.
    EXPECT_EQ(service.requests("POST /v1/price").size(), sent);
}

TEST_F(PrintServiceTest, AnExpiredPublisherTokenIsRenewedBeforeTheNextPrice)
{
    // One second, so that the limit can be tested to the millisecond: at 1000 ms the token still
    // serves, at 1001 ms it is renewed. The expected calls show exactly one renewal, between the
    // second and the third price.
    service.tokenLifetimeSeconds = 1;
    FabZatWrapper& c = clientWithSession();
    priced(c);
    now += 1000; // exactly the lifetime: still valid
    priced(c);
    now += 1;
    priced(c);
    EXPECT_EQ(service.calls(), QStringList({"POST /oauth/v2/token", "GET /v1/countries", "POST /v1/price",
                                            "POST /v1/price", "POST /oauth/v2/token", "POST /v1/price"}));
    EXPECT_EQ(events.count("price"), 3);
    EXPECT_TRUE(c.hasValidPrice());
}

TEST_F(PrintServiceTest, APriceWithoutASessionStartsOneAndIsAnsweredOnce)
{
    FabZatWrapper& c = makeClient();
    // Without a session the request is held while the token and then the countries are fetched,
    // and it goes out after them.
    c.requestPrice(priceFile(), 1.8f);
    c.requestPrice(priceFile(), 2.5f); // waits for the first: ignored
    ASSERT_TRUE(events.waitFor("price"));
    EXPECT_EQ(service.calls(), QStringList({"POST /oauth/v2/token", "GET /v1/countries", "POST /v1/price"}));
    // "1.8" is the height of the first request, so the second one neither replaced it nor was
    // queued behind it. The height is still at position 5 with no promotion code set: the
    // promoCode part is sent even when there is none, so the positions don't shift.
    EXPECT_EQ(multipartParts(service.log().back())[5].body, "1.8");
    EXPECT_TRUE(c.hasValidPrice());
}

// ---------------------------------------------------------------------------------------------
// Login, accounts and the login file

TEST_F(PrintServiceTest, TheLoginFileKeepsTheEmailAndAddressIdAndNeverThePassword)
{
    service.addresses = QJsonArray{storedAddress(311)};
    service.accounts[print::kCustomerEmail] = print::kCustomerPassword;
    FabZatWrapper& c = clientWithSession();
    // The account was made elsewhere: the customer types its password.
    c.login(print::kCustomerEmail, true);
    // The first try has no password to offer for an account that already exists, so it ends in a
    // failure. With true as its second argument, login also reports failures through
    // addressFailure.
    ASSERT_TRUE(events.waitFor("addressFailure"));
    c.setPassword(print::kCustomerPassword);
    c.login(print::kCustomerEmail, true);
    ASSERT_TRUE(events.waitFor("userLoginSuccess", 2));
    EXPECT_EQ(events.loginEmail, print::kCustomerEmail);
    // The id comes from the service's answer about the logged-in user, and an order sends it as
    // order[userId].
    EXPECT_EQ(c.userId(), "4242");
    EXPECT_EQ(c.confirmedEmail(), print::kCustomerEmail);
    // Filled from the service's copy, which is then already there: nothing sent.
    EXPECT_EQ(events.loginAddress.city, "Montreuil-Bellay");
    EXPECT_EQ(events.loginAddress.id, 311);
    EXPECT_EQ(events.count("addressSuccess"), 1);
    EXPECT_TRUE(service.requests("POST /v1/address").empty());

    const auto fields = readLoginFile();
    // The whole map is compared, so one more field in the file, such as a password, would fail
    // here and not just a wrong value.
    EXPECT_EQ(fields, (std::map<std::string, std::string>{{"email", print::kCustomerEmail.toStdString()}, {"addressId", "311"}}));
    QFile file(FabZatWrapper::loginFilePath());
    // The file holds a customer's e-mail, so neither the group nor others may read or write it.
    // The mask picks those four bits and expects none to be set.
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes are searched as well, because ListFields shows known fields only and would
    // miss a password stored in some other way.
    EXPECT_FALSE(file.readAll().contains(print::kCustomerPassword.toUtf8()));
    EXPECT_EQ(storedPasswords.value(print::kCustomerEmail), print::kCustomerPassword);

    // The next visit logs in from the file and the store alone.
    client.reset();
    // The old client is gone before the events are emptied, so no late signal of the first visit
    // can be counted for the second.
    events = Events();
    FabZatWrapper& next = makeClient();
    next.ensureSession();
    ASSERT_TRUE(events.waitFor("userLoginSuccess"));
    EXPECT_EQ(events.loginEmail, print::kCustomerEmail);
    // Nothing was typed in this visit, so the password in the last token request can only come
    // from the credential store.
    EXPECT_EQ(formValue(service.requests(kToken).back().body, "password"), print::kCustomerPassword);
    // Confirmed: asking again sends nothing.
    const size_t sent = service.log().size();
    next.ensureSession();
    EXPECT_EQ(events.count("userLoginSuccess"), 2);
    EXPECT_EQ(service.log().size(), sent);
}

TEST_F(PrintServiceTest, AnOlderLoginFileWithAPasswordStillLogsInAndThePasswordMovesToTheStore)
{
    service.accounts[print::kCustomerEmail] = print::kCustomerPassword;
    // The fields of a file that still carries the password. The credential store holds nothing for
    // this e-mail at this point, so the file is the only place the login can take it from.
    writeLoginFile({{"email", print::kCustomerEmail.toStdString()},
                    {"password", print::kCustomerPassword.toStdString()},
                    {"addressId", "77"}});
    FabZatWrapper& c = makeClient();
    c.ensureSession();
    ASSERT_TRUE(events.waitFor("userLoginSuccess"));
    EXPECT_EQ(events.loginEmail, print::kCustomerEmail);
    EXPECT_EQ(storedPasswords.value(print::kCustomerEmail), print::kCustomerPassword);
    // The file is written again after the login: the password has left it, and the e-mail must
    // stay, as the next visit starts from it.
    EXPECT_EQ(readLoginFile().count("password"), 0u);
    EXPECT_EQ(readLoginFile().at("email"), print::kCustomerEmail.toStdString());
}

TEST_F(PrintServiceTest, DamagedLoginFilesAreIgnored)
{
    // Includes an empty file, which protobuf accepts as a message with no field set. It counts as
    // no login here, just like content that doesn't parse.
    const QByteArray damaged[] = {"", "not a message", QByteArray("\x0a\xff\xff\xff\x0f", 5), QByteArray("\x12\x02pw", 4)};
    for (const QByteArray& bytes : damaged) {
        QFile file(FabZatWrapper::loginFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing puts the bytes on disk before the client made below reads them.
        file.close();
        events = Events();
        FabZatWrapper& c = makeClient();
        c.ensureSession();
        ASSERT_TRUE(events.waitFor("userLoginSuccess"));
        // The session still succeeds, with an empty e-mail, as for a first customer. A damaged
        // file must not block the print service.
        EXPECT_EQ(c.loginEmail(), "");
    }
}

TEST_F(PrintServiceTest, ANewAccountGetsARandomPasswordKeptInTheStore)
{
    FabZatWrapper& c = clientWithSession();
    extraSecrets << "customer.two@fixture-mail.example";
    c.login(print::kCustomerEmail, true);
    ASSERT_TRUE(events.waitFor("userLoginSuccess", 2));
    // The first two calls belong to the session and are skipped. Then the account is created, the
    // customer's own token is fetched with the new password, and the user is read.
    EXPECT_EQ(service.calls().mid(2), QStringList({"POST /v1/user", "POST /oauth/v2/token", "GET /v1/user"}));
    const Request created = service.requests("POST /v1/user")[0];
    EXPECT_EQ(formKeys(created.body), QStringList({"user[username]", "user[password]", "user[locale]"}));
    EXPECT_EQ(formValue(created.body, "user[locale]"), "fr");
    const QString password = formValue(created.body, "user[password]");
    EXPECT_EQ(password.size(), FabZatWrapper::kRandomPasswordLength);
    EXPECT_EQ(storedPasswords.value(print::kCustomerEmail), password);
    // The same password must be in three places: the creation form, the credential store and the
    // service. If the stored one differed, the customer would be locked out of an account whose
    // password was never shown.
    EXPECT_EQ(service.accounts[print::kCustomerEmail], password);
    // The password must not be built from the e-mail, as it could then be guessed from it.
    EXPECT_FALSE(password.contains("odile", Qt::CaseInsensitive) || password.contains("quenneville", Qt::CaseInsensitive));

    // Another account, and the same e-mail on another machine: never the same password.
    c.login("customer.two@fixture-mail.example", true);
    ASSERT_TRUE(events.waitFor("userLoginSuccess", 3));
    const QString second = formValue(service.requests("POST /v1/user")[1].body, "user[password]");
    EXPECT_NE(second, password);
    // A second service stands for the other machine's side. The e-mail is unknown there, so an
    // account is created once more and its password can be compared with the first one.
    FakePrintService other;
    QDir().mkpath(QString::fromStdString(scratch.file("other")));
    ASSERT_TRUE(other.start(QString::fromStdString(scratch.file("other"))));
    other.writeSettings(internalStorage());
    // Without the login file the second client starts with no e-mail. Otherwise it would try to
    // log in as the last customer while its session starts.
    QFile::remove(FabZatWrapper::loginFilePath());
    // Declared before the client, so it is destroyed after it: the client's credential store works
    // on this map through a pointer. Being separate, it holds no password from the first machine.
    QMap<QString, QString> otherStore;
    FabZatWrapper elsewhere(nullptr, std::make_unique<dmvtest::MemoryCredentialStore>(&otherStore));
    Events elsewhereEvents;
    elsewhereEvents.attach(elsewhere);
    elsewhere.ensureSession();
    ASSERT_TRUE(elsewhereEvents.waitFor("userLoginSuccess"));
    elsewhere.login(print::kCustomerEmail, true);
    ASSERT_TRUE(elsewhereEvents.waitFor("userLoginSuccess", 2));
    EXPECT_NE(other.accounts[print::kCustomerEmail], password);
    extraSecrets << other.secretsSeen();
}

TEST_F(PrintServiceTest, ATypedPasswordServesTheSameEmailOnlyAndNothingIsTriedWithoutOne)
{
    service.accounts[print::kCustomerEmail] = print::kCustomerPassword;
    extraSecrets << "Wrong-But-Typed-71" << "customer.three@fixture-mail.example";
    FabZatWrapper& c = clientWithSession();
    // The token requests made for a customer. The publisher's requests use the same endpoint and
    // are told apart by their username, so the size of the result is the number of times a
    // customer password was really tried.
    const auto customerTokens = [&] {
        std::vector<Request> out;
        for (const Request& r : service.requests(kToken))
            if (formValue(r.body, "username") != print::kPublisherEmail)
                out.push_back(r);
        return out;
    };
    // Typed before a first login of another e-mail: dropped, and nothing is kept for that one.
    c.setPassword("Wrong-But-Typed-71");
    c.login(print::kCustomerEmail, false);
    ASSERT_TRUE(events.waitFor("userLoginFailure"));
    // The typed password belonged to no e-mail yet and was dropped. With none left, the login
    // fails on the client's side, without sending a password to the service.
    EXPECT_TRUE(customerTokens().empty());
    EXPECT_EQ(c.lastFailure(), Failure::CredentialsRefused);
    // Typed for the current e-mail: used, and kept for the next try.
    c.setPassword("Wrong-But-Typed-71");
    c.login(print::kCustomerEmail, false);
    ASSERT_TRUE(events.waitFor("userLoginFailure", 2));
    // No password is typed this time. The one kept from the previous try is sent again, which
    // makes the second customer token request counted below.
    c.login(print::kCustomerEmail, false);
    ASSERT_TRUE(events.waitFor("userLoginFailure", 3));
    ASSERT_EQ(customerTokens().size(), 2u);
    for (const Request& r : customerTokens())
        EXPECT_EQ(formValue(r.body, "password"), "Wrong-But-Typed-71");
    EXPECT_EQ(c.lastFailure(), Failure::CredentialsRefused);
    // A refused password is not kept.
    EXPECT_TRUE(storedPasswords.isEmpty());
    c.login("customer.three@fixture-mail.example", false);
    ASSERT_TRUE(events.waitFor("userLoginFailure", 4));
    // Still two: the password typed for the first e-mail is not offered for another one, which
    // would hand it to the wrong account.
    EXPECT_EQ(customerTokens().size(), 2u);
}

// Each way a login can fail reaches the order screen as its own outcome, through the address
// signals it listens to once an e-mail was entered: first without a password (as for a new
// customer), then, where the case types one, with it.
struct LoginCase {
    const char* name;
    // Run once the session is up, so a route replaced here hits the login and not the publisher's
    // own token or the countries.
    std::function<void(PrintServiceTest&)> arrange;
    QString email;
    QString typedPassword; // empty: only the first attempt
    const char* signal;
    Failure failure;
    // Whether the credential store holds a password for the e-mail once the login has ended.
    bool passwordKept;
};

// Uses the fixture as it is. The case is the parameter, and its name becomes the name of the test.
class LoginOutcomeTest : public PrintServiceTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginOutcomeTest, EachFailureIsItsOwnOutcome)
{
    const LoginCase& k = GetParam();
    FabZatWrapper& c = clientWithSession();
    k.arrange(*this);
    // Set before the login, because a successful login submits the address by itself, and
    // AddressRejected depends on that submission.
    c.setAddress(clientAddress());
    c.login(k.email, true);
    if (!k.typedPassword.isEmpty()) {
        // The service knows the account: the order screen asks for its password.
        ASSERT_TRUE(events.waitFor("addressFailure"));
        EXPECT_EQ(c.lastFailure(), Failure::AccountExists);
        // Forgets the failure of the first attempt. Otherwise the wait below would find that one
        // and return before the second attempt has ended.
        events.names.clear();
        c.setPassword(k.typedPassword);
        c.login(k.email, true);
    }
    ASSERT_TRUE(events.waitFor(k.signal));
    EXPECT_EQ(c.lastFailure(), k.failure);
    EXPECT_EQ(events.count("addressSuccess"), 0);
    EXPECT_EQ(!storedPasswords.value(k.email).isEmpty(), k.passwordKept);
    extraSecrets << k.email << k.typedPassword;
}

// Two states of the service: an account whose password is not the one the customer types, and one
// where it is. As constants at namespace scope they can be called from the captureless lambdas of
// the table below.
const auto kHasOtherPassword = [](PrintServiceTest& t) { t.service.accounts[print::kCustomerEmail] = "Another-Password-1"; };
const auto kHasAccount = [](PrintServiceTest& t) { t.service.accounts[print::kCustomerEmail] = print::kCustomerPassword; };

// NetworkError keeps its password: the account was created with a random one before the token
// request was cut, so dropping it would lose the only copy. AddressRejected keeps it because the
// login itself succeeded. ServiceFailure doesn't, since the user could not be read and the login
// never completed.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, LoginOutcomeTest,
    ::testing::Values(
        LoginCase{"AccountExists", kHasOtherPassword, print::kCustomerEmail, "", "addressFailure", Failure::AccountExists, false},
        LoginCase{"CredentialsRefused", kHasOtherPassword, print::kCustomerEmail, print::kCustomerPassword, "addressFailure",
                  Failure::CredentialsRefused, false},
        LoginCase{"InvalidEmail", [](PrintServiceTest&) {}, "not-an-address", "", "onInvalidEmail", Failure::InvalidEmail, false},
        LoginCase{"AddressRejected",
                  [](PrintServiceTest& t) {
                      kHasAccount(t);
                      t.service.route("POST /v1/address", [](const Request&) {
                          return Response{400, R"({"code":400,"message":"Code postal invalide"})"};
                      });
                  },
                  print::kCustomerEmail, print::kCustomerPassword, "addressFailure", Failure::AddressRejected, true},
        LoginCase{"NetworkError",
                  [](PrintServiceTest& t) { t.service.route(kToken, [](const Request&) { return Response{200, "", true}; }); },
                  print::kCustomerEmail, "", "addressFailure", Failure::NetworkError, true},
        LoginCase{"ServiceFailure",
                  [](PrintServiceTest& t) {
                      kHasAccount(t);
                      t.service.route("GET /v1/user", [](const Request&) { return Response{500, "<h1>Internal error</h1>"}; });
                  },
                  print::kCustomerEmail, print::kCustomerPassword, "addressFailure", Failure::NetworkError, false}),
    [](const ::testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Addresses

struct AddressCase {
    const char* name;
    QJsonArray stored;         // the service's copies
    QString rememberedId;      // the login file's addressId ("" for none)
    QString changedCity;       // the client's city when not the stored one
    QByteArray expectedCall;   // "" when nothing is sent
};

// Each case is a combination of what the service holds, what the login file remembers and what the
// client has now, together with the single address call this must lead to, if there is one.
class AddressTest : public PrintServiceTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(AddressTest, AStoredAddressIsReusedOnlyWhenIdenticalOrRemembered)
{
    const AddressCase& k = GetParam();
    service.accounts[print::kCustomerEmail] = print::kCustomerPassword;
    service.addresses = k.stored;
    // With the e-mail in the file and the password in the store, ensureSession logs the customer
    // in without a call to login.
    storedPasswords[print::kCustomerEmail] = print::kCustomerPassword;
    std::map<std::string, std::string> file{{"email", print::kCustomerEmail.toStdString()}};
    if (!k.rememberedId.isEmpty())
        file["addressId"] = k.rememberedId.toStdString();
    writeLoginFile(file);
    FabZatWrapper& c = makeClient();
    FabZatWrapper::Address a = clientAddress();
    if (!k.changedCity.isEmpty())
        a.city = k.changedCity;
    // The address must be set before the session starts, because the login submits it as soon as
    // it succeeds.
    c.setAddress(a);
    c.ensureSession();
    ASSERT_TRUE(events.waitFor("userLoginSuccess"));
    // The login's own submission answered; the order screen submits again.
    ASSERT_TRUE(dmvtest::waitFor([&] { return events.count("addressSuccess") + events.count("addressFailure") >= 1; }));
    const size_t before = service.log().size();
    c.submitAddress();
    ASSERT_TRUE(dmvtest::waitFor([&] { return events.count("addressSuccess") + events.count("addressFailure") >= 2; }));
    EXPECT_EQ(events.count("addressFailure"), 0);
    // The stored addresses are learnt without a call to /v1/address, so the calls gathered here
    // are submissions alone, over both rounds.
    QStringList addressCalls;
    for (const QString& call : service.calls())
        if (call.contains("/v1/address"))
            addressCalls << call;
    if (k.expectedCall.isEmpty()) {
        EXPECT_TRUE(addressCalls.isEmpty()) << addressCalls.join(", ").toStdString();
    } else {
        ASSERT_EQ(addressCalls.size(), 1) << addressCalls.join(", ").toStdString();
        EXPECT_EQ(addressCalls[0], QString::fromLatin1(k.expectedCall));
        // The second submission of the same address sends nothing more.
        EXPECT_EQ(service.log().size(), before);
    }
    EXPECT_GE(c.address().id, 0);
    // The id is remembered in each case, also when nothing was sent, so the next visit can update
    // the same address instead of adding a copy.
    EXPECT_EQ(readLoginFile().at("addressId"), std::to_string(c.address().id));
}

// Identical content is reused without a call, whatever the id. With id 311 remembered and still
// stored, a changed city updates that address. A near match with no remembered id makes a new one,
// so that another address isn't overwritten. A remembered id the service no longer has, 999 or 311
// with nothing stored, makes a new one too.
INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressTest,
    ::testing::Values(
        AddressCase{"identical", QJsonArray{storedAddress(12), storedAddress(311)}, "", "", ""},
        AddressCase{"rememberedAndChanged", QJsonArray{storedAddress(12), storedAddress(311)}, "311", "Saumur",
                    "PATCH /v1/address/311"},
        AddressCase{"nearlyTheSame", QJsonArray{storedAddress(12, "Quennevile")}, "", "Saumur", "POST /v1/address"},
        AddressCase{"rememberedButGone", QJsonArray{storedAddress(12, "Autre")}, "999", "", "POST /v1/address"},
        AddressCase{"noneStored", QJsonArray{}, "311", "", "POST /v1/address"}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

TEST_F(PrintServiceTest, AnAddressUpdateSendsTheFormOfTheChangedAddress)
{
    service.accounts[print::kCustomerEmail] = print::kCustomerPassword;
    service.addresses = QJsonArray{storedAddress(311)};
    FabZatWrapper& c = clientWithSession();
    logInCustomer(c);
    ASSERT_TRUE(events.waitFor("addressSuccess"));
    // A copy of the confirmed address, so it keeps id 311. That id is what turns the submission
    // into an update of the stored address instead of a new one.
    FabZatWrapper::Address a = c.address();
    a.address2 = "Escalier B & C";
    c.setAddress(a);
    c.submitAddress();
    ASSERT_TRUE(events.waitFor("addressSuccess", 2));
    const std::vector<Request> patches = service.requests("PATCH /v1/address/311");
    ASSERT_EQ(patches.size(), 1u);
    // An address belongs to the customer, so it goes with the customer's token. Prices, orders and
    // password resets go with the publisher's.
    EXPECT_EQ(dmvtest::accessToken(patches[0]), print::kUserToken);
    EXPECT_EQ(patches[0].headers.value("content-type"), "application/x-www-form-urlencoded");
    // The update has no address[country], the numeric id that a new address carries. The country
    // code is in both forms.
    EXPECT_EQ(formKeys(patches[0].body),
              QStringList({"address[firstname]", "address[lastname]", "address[address1]", "address[address2]",
                           "address[postalCode]", "address[city]", "address[state]", "address[countryCode]",
                           "address[phoneNumber]"}));
    // Checked on the raw body, because decoding would hide the form used: a space is %20 and not
    // '+', and the '&' in the value must be %26 or it would end the field. The '&' at the end
    // shows that nothing follows the value.
    EXPECT_TRUE(patches[0].body.contains("address%5Baddress2%5D=Escalier%20B%20%26%20C&"));
    EXPECT_EQ(formValue(patches[0].body, "address[countryCode]"), "FR");
    extraSecrets << "Escalier B & C";

}

TEST_F(PrintServiceTest, ANewAddressCarriesTheCountryIdAndTakesTheServiceId)
{
    FabZatWrapper::Address fresh = clientAddress();
    fresh.city = QStringLiteral("Doué-la-Fontaine");
    extraSecrets << fresh.city;
    FabZatWrapper& c = clientWithSession();
    c.setAddress(fresh);
    logInCustomer(c);
    ASSERT_TRUE(events.waitFor("addressSuccess"));
    const std::vector<Request> posts = service.requests("POST /v1/address");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(formKeys(posts[0].body),
              QStringList({"address[firstname]", "address[lastname]", "address[address1]", "address[address2]",
                           "address[postalCode]", "address[city]", "address[state]", "address[country]",
                           "address[countryCode]", "address[phoneNumber]"}));
    // The service's id of France, not its index in the client's list, which is 2.
    EXPECT_EQ(formValue(posts[0].body, "address[country]"), "1");
    EXPECT_EQ(formValue(posts[0].body, "address[city]"), fresh.city);
    // The id is the one the service gave in its answer. It replaces the -1 of a new address and is
    // written to the login file.
    EXPECT_EQ(c.address().id, 901);
    EXPECT_EQ(readLoginFile().at("addressId"), "901");
}

// ---------------------------------------------------------------------------------------------
// Order, upload and password reset

class OrderTest : public PrintServiceTest {
protected:
    // A logged-in customer with a confirmed address and a price at the current scale.
    FabZatWrapper& readyClient()
    {
        // Stored before the login, so the client finds its own address there and confirms it as
        // 311 without sending it. The order form is checked for that id.
        service.addresses = QJsonArray{storedAddress(311)};
        FabZatWrapper& c = clientWithSession();
        logInCustomer(c);
        // EXPECT and not ASSERT, because the fatal assertions of GoogleTest return without a value
        // and can't be used in a function that returns one.
        EXPECT_TRUE(events.waitFor("addressSuccess"));
        priced(c);
        return c;
    }
    // Writes the Base64 archive that createOrder picks up from the backup folder and returns the
    // same text, so a test can compare the upload with it. Zero bytes give an empty file.
    QByteArray writeArchive(int bytes)
    {
        QByteArray archive(bytes, Qt::Uninitialized);
        // A fixed seed gives the same archive in each run. The loop fills whole groups of four
        // bytes, so the size should be a multiple of four, as it is in the tests here.
        QRandomGenerator generator(1234);
        for (int i = 0; i + 4 <= bytes; i += 4) {
            const quint32 v = generator.generate();
            std::memcpy(archive.data() + i, &v, 4);
        }
        const QByteArray base64 = archive.toBase64();
        QFile file(backupFolder() + "/export.zip_base64");
        file.open(QIODevice::WriteOnly);
        file.write(base64);
        return base64;
    }
};

TEST_F(OrderTest, AnExpressOrderSendsTheExpressFiguresAndNoPromotionField)
{
    FabZatWrapper& c = readyClient();
    c.setProjectNameSource([] { return QStringLiteral("Maison Près du Lac"); });
    // The other scale's price must not leak into this order, nor its priced model.
    c.setScaleIndex(1);
    service.priceAnswer["totalAllWithExpressShipping"] = 301.0;
    // Qt's JSON values are copies: changing the item alone would not reach the answer, so it is
    // put back into a new array below.
    QJsonObject item = service.priceAnswer["items"].toArray().first().toObject();
    item["shopComponentId"] = 32;
    service.priceAnswer["items"] = QJsonArray{item};
    // Scale 1 now has its own price, 301 for express, and its own component, 32. If the order took
    // the latest price instead of that of the current scale, these would show up below in place of
    // 57.25 and 31.
    priced(c);
    c.setScaleIndex(0);
    c.setExpressDelivery(true);
    writeArchive(3000);
    c.createOrder();
    ASSERT_TRUE(events.waitFor("onOrderUploadSuccess"));
    const std::vector<Request> orders = service.requests("POST /v1/order");
    ASSERT_EQ(orders.size(), 1u);
    const QByteArray form = orders[0].body;
    EXPECT_EQ(dmvtest::accessToken(orders[0]), print::kPublisherToken);
    // The exact order of the fields, without order[promoCode]: with no promotion code the field is
    // left out, unlike in the price request, where an empty part is sent.
    EXPECT_EQ(formKeys(form),
              QStringList({"order[shopId]", "order[currencyCode]", "order[addressId]", "order[userId]", "order[totalAll]",
                           "order[totalShipping]", "order[expressDelivery]", "order[lines][0][shopComponentId]",
                           "order[lines][0][label]", "order[lines][0][unitPrice]", "order[lines][0][shippingUnitPrice]",
                           "order[lines][0][quantity]", "order[lines][0][volume]", "order[lines][0][controlFileName]",
                           "order[lines][0][baseFileName]"}));
    // The total and the shipping are both the express figures, 35 + 22.25 = 57.25. Amounts are
    // sent without trailing zeros, currency or group separators, unlike the texts on the screen.
    // The label is the project's name and the scale's height.
    const std::pair<const char*, const char*> expected[] = {
        {"order[shopId]", "202"},          {"order[addressId]", "311"},
        {"order[userId]", "4242"},         {"order[totalAll]", "57.25"},
        {"order[totalShipping]", "22.25"}, {"order[expressDelivery]", "1"},
        {"order[lines][0][shopComponentId]", "31"}, {"order[lines][0][label]", "Maison Près du Lac - 1.8"},
        {"order[lines][0][unitPrice]", "35"},       {"order[lines][0][shippingUnitPrice]", "22.25"},
        {"order[lines][0][volume]", "123"},         {"order[lines][0][baseFileName]", "export_line.zip"}};
    for (const auto& pair : expected)
        EXPECT_EQ(formValue(form, pair.first), QString::fromUtf8(pair.second)) << pair.first;

    // Standard delivery with a promotion code.
    c.setExpressDelivery(false);
    c.setPromotionCode("ETE-2024");
    // Neither the delivery nor the promotion code changed the price's validity, so the order goes
    // without asking for a new price.
    c.createOrder();
    ASSERT_TRUE(events.waitFor("onOrderUploadSuccess", 2));
    const QByteArray standard = service.requests("POST /v1/order")[1].body;
    // The promotion code goes between the total and the shipping, so the fields from
    // order[totalShipping] onwards move one place down.
    EXPECT_EQ(formKeys(standard)[5], "order[promoCode]");
    EXPECT_EQ(formValue(standard, "order[promoCode]"), "ETE-2024");
    EXPECT_EQ(formValue(standard, "order[totalAll]"), "42.5");
    EXPECT_EQ(formValue(standard, "order[totalShipping]"), "7.5");
    EXPECT_EQ(formValue(standard, "order[lines][0][shippingUnitPrice]"), "7.5");
    EXPECT_EQ(formValue(standard, "order[expressDelivery]"), "0");
}

TEST_F(OrderTest, ALargeArchiveIsUploadedAsThePrefixAndItsWholePercentEncodedBase64)
{
    FabZatWrapper& c = readyClient();
    // 40,000,000 bytes become 53,333,336 characters of Base64, ending in two '='. The check below
    // fails if the chunk size ever grows so far that this archive no longer spans more than three
    // of them.
    const QByteArray base64 = writeArchive(40 * 1000 * 1000); // more than three upload chunks of Base64
    ASSERT_GT(base64.size(), 3 * utilities::kUploadChunkSize);
    QList<float> progress;
    QObject::connect(&c, &FabZatWrapper::onUploadProgress, [&](float p) { progress << p; });
    c.createOrder();
    ASSERT_TRUE(events.waitFor("onOrderUploadSuccess", 1, 60000));
    const std::vector<Request> uploads = service.requests("PATCH /v1/order/555/upload");
    ASSERT_EQ(uploads.size(), 1u);
    const Request& upload = uploads[0];
    EXPECT_EQ(dmvtest::accessToken(upload), print::kPublisherToken);
    // The header names its type only: no token of any kind.
    EXPECT_EQ(upload.headers.value("content-type"), "application/x-www-form-urlencoded");
    // In a form body '+', '/' and '=' have to be escaped, and a bare '+' would be read as a space.
    // They can fall anywhere, also where one chunk ends and the next begins, so the whole body is
    // compared with an encoding made in one go.
    const QByteArray expected = "order%5BuploadToken%5D=" + print::kUploadToken.toUtf8() + "&order%5Bfile%5D=" + base64.toPercentEncoding();
    EXPECT_EQ(upload.body.size(), expected.size());
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both bodies of more than fifty
    // megabytes on a mismatch. The sizes above give a first hint instead.
    EXPECT_TRUE(upload.body == expected);
    EXPECT_FALSE(progress.isEmpty());
    EXPECT_FALSE(events.paymentDone);
    EXPECT_EQ(events.webViewUrl, service.apiHost() + "/pay?view=embedded");
    EXPECT_EQ(c.webViewUrl(), events.webViewUrl);
    // The page for the built-in view and the one for the browser differ by the query that asks for
    // the embedded form.
    EXPECT_EQ(events.browserUrl, service.apiHost() + "/pay");
    // The body held the upload token and a copy of the archive: gone once sent.
    EXPECT_FALSE(QFile::exists(backupFolder() + "/export_request"));
}

TEST_F(OrderTest, ThePaidStateCodeReportsThePaymentDone)
{
    FabZatWrapper& c = readyClient();
    writeArchive(100);
    // Code 2 is the paid state and code 1 an order that still awaits its payment. It is set before
    // the order is made, so the payment counts as done by the time the upload has succeeded.
    service.orderStateCode = 2;
    c.createOrder();
    ASSERT_TRUE(events.waitFor("onOrderUploadSuccess"));
    EXPECT_TRUE(events.paymentDone);
}

TEST_F(OrderTest, APaymentCountsOnlyWhenTheServiceHoldsTheOrderPaid)
{
    FabZatWrapper& c = readyClient();
    // Nothing uploaded yet: nothing to ask about.
    c.checkOrderPayment();
    // Read without waiting: with no order to ask about, the answer is given before the call
    // returns and nothing is sent.
    ASSERT_EQ(events.count("onOrderPaymentChecked"), 1);
    EXPECT_FALSE(events.paid);
    EXPECT_EQ(c.lastFailure(), Failure::MissingInput);
    EXPECT_TRUE(service.requests("GET /v1/order/555").empty());

    writeArchive(100);
    c.createOrder();
    ASSERT_TRUE(events.waitFor("onOrderUploadSuccess"));
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool paid;
        Failure failure;
    };
    // The order of the rows matters. The last two replace the route that answers with the order's
    // state, after which orderStateCode no longer has an effect, so the two states come first.
    const Case cases[] = {
        {"awaiting payment", [&] { service.orderStateCode = 1; }, false, Failure::PaymentNotConfirmed},
        {"paid", [&] { service.orderStateCode = 2; }, true, Failure::None},
        {"service failing",
         [&] { service.route("GET /v1/order/555", [](const Request&) { return dmvtest::FakeHttpServer::Response{503, "{}"}; }); },
         false, Failure::NetworkError},
        {"unreadable answer",
         [&] { service.route("GET /v1/order/555", [](const Request&) { return dmvtest::FakeHttpServer::Response{200, "<html>"}; }); },
         false, Failure::InvalidReply},
    };
    // Starts at one because the check made before the upload was already answered.
    int answers = 1;
    for (const Case& k : cases) {
        k.arrange();
        c.checkOrderPayment();
        ASSERT_TRUE(events.waitFor("onOrderPaymentChecked", ++answers)) << k.name;
        EXPECT_EQ(events.paid, k.paid) << k.name;
        // The failure is compared for unpaid outcomes alone, so the value in the "paid" row is not
        // checked.
        if (!k.paid) {
            EXPECT_EQ(c.lastFailure(), k.failure) << k.name;
        }
    }
    const std::vector<Request> asked = service.requests("GET /v1/order/555");
    // Four for the four cases: the check made before the upload adds none.
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(dmvtest::accessToken(asked[0]), print::kPublisherToken);
}

// A new visit of the print preview keeps an order the service has not said is paid: its
// payment can still be asked about, until the service says it is paid or it is given up.
TEST_F(OrderTest, AnUnpaidOrderOutlivesAResetUntilTheServiceSaysItIsPaid)
{
    FabZatWrapper& c = readyClient();
    writeArchive(100);
    c.createOrder();
    ASSERT_TRUE(events.waitFor("onOrderUploadSuccess"));
    ASSERT_FALSE(events.paymentDone);
    EXPECT_TRUE(c.hasUnpaidOrder());

    // Clears the visit, but must not lose the order: the customer may have paid in the browser
    // meanwhile, and the client could then no longer ask about it.
    c.reset();
    EXPECT_TRUE(c.hasUnpaidOrder());
    c.checkOrderPayment();
    ASSERT_TRUE(events.waitFor("onOrderPaymentChecked"));
    EXPECT_FALSE(events.paid);
    EXPECT_EQ(c.lastFailure(), Failure::PaymentNotConfirmed);
    EXPECT_EQ(service.requests("GET /v1/order/555").size(), 1u);
    EXPECT_TRUE(c.hasUnpaidOrder());

    service.orderStateCode = 2;
    c.checkOrderPayment();
    ASSERT_TRUE(events.waitFor("onOrderPaymentChecked", 2));
    EXPECT_TRUE(events.paid);
    EXPECT_FALSE(c.hasUnpaidOrder());

    // An order paid at its upload waits for nothing; one given up neither.
    c.createOrder();
    ASSERT_TRUE(events.waitFor("onOrderUploadSuccess", 2));
    EXPECT_FALSE(c.hasUnpaidOrder());
    service.orderStateCode = 1;
    c.createOrder();
    ASSERT_TRUE(events.waitFor("onOrderUploadSuccess", 3));
    ASSERT_TRUE(c.hasUnpaidOrder());
    c.dropOrder();
    EXPECT_FALSE(c.hasUnpaidOrder());
}

// The body of the upload holds the upload token: it goes when the upload ends, also when the
// client goes with the upload still running.
TEST_F(OrderTest, TheUploadBodyGoesWhateverTheUploadsEnd)
{
    const QString body = backupFolder() + "/export_request";
    FabZatWrapper& c = readyClient();
    writeArchive(1000);
    struct Case {
        const char* name;
        // Null puts back the service's own answer, which accepts the upload.
        dmvtest::FakePrintService::Route answer;
        const char* outcome;
    };
    const Case cases[] = {
        {"accepted", nullptr, "onOrderUploadSuccess"},
        {"refused", [](const Request&) { return Response{400, R"({"code":400,"message":"Fichier invalide"})"}; },
         "onOrderUploadFailure"},
        {"connection dropped", [](const Request&) { return Response{200, "", true}; }, "onOrderUploadFailure"},
    };
    for (const Case& k : cases) {
        service.route("PATCH /v1/order/555/upload", k.answer);
        // Two cases end in the same failure signal and the counts are cumulative, so each waits
        // for one more than there was before it.
        const int before = events.count(k.outcome);
        c.createOrder();
        ASSERT_TRUE(events.waitFor(k.outcome, before + 1)) << k.name;
        EXPECT_FALSE(QFile::exists(body)) << k.name;
    }

    service.route("PATCH /v1/order/555/upload", [](const Request&) {
        // Set by name, because the flag sits behind several other members. The service takes the
        // request and leaves it open, which keeps the upload from ending.
        Response never;
        never.never = true;
        return never;
    });
    const std::size_t uploads = service.requests("PATCH /v1/order/555/upload").size();
    c.createOrder();
    // Waits until the request has reached the service, so the client is destroyed in the middle of
    // an upload and not before it began.
    ASSERT_TRUE(dmvtest::waitFor([&] { return service.requests("PATCH /v1/order/555/upload").size() > uploads; }));
    // Without this check the last expectation would also pass if the body had never been written.
    ASSERT_TRUE(QFile::exists(body));
    client.reset();
    EXPECT_FALSE(QFile::exists(body)) << "the program ended with the upload";
}

// The price of the delivery ordered: an express order needs an express price.
TEST_F(OrderTest, AnExpressOrderNeedsAnExpressPrice)
{
    FabZatWrapper& c = readyClient();
    // A total of zero counts as no price. The same answer still has a standard total, which is why
    // the order goes through once express delivery is off.
    service.priceAnswer["totalAllWithExpressShipping"] = 0;
    priced(c);
    writeArchive(100);
    c.setExpressDelivery(true);
    EXPECT_FALSE(c.hasValidPrice());
    c.createOrder();
    // Read without waiting: an order that lacks something is refused before createOrder returns,
    // and nothing is sent.
    ASSERT_EQ(events.count("onOrderUploadFailure"), 1);
    EXPECT_EQ(c.lastFailure(), Failure::MissingInput);
    EXPECT_TRUE(service.requests("POST /v1/order").empty());
    c.setExpressDelivery(false);
    c.createOrder();
    ASSERT_TRUE(events.waitFor("onOrderUploadSuccess"));
}

TEST_F(OrderTest, AnOrderIsRefusedWithoutAnArchiveOrAValidPriceForTheCountry)
{
    FabZatWrapper& c = readyClient();
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // The cases build on each other. The third selects country 0 and the fourth goes back to 2,
    // the country priced, before it moves to the unpriced scale 1. Changing the order would leave
    // two things wrong at once and hide which one was refused.
    const Case cases[] = {
        {"no archive", [&] { QFile::remove(backupFolder() + "/export.zip_base64"); }},
        {"empty archive", [&] { writeArchive(0); }},
        {"price of another country", [&] { writeArchive(100); c.setCurrentCountryIndex(0); }},
        {"no price at this scale", [&] { writeArchive(100); c.setCurrentCountryIndex(2); c.setScaleIndex(1); }},
    };
    int failures = 0;
    for (const Case& k : cases) {
        k.arrange();
        c.createOrder();
        EXPECT_EQ(events.count("onOrderUploadFailure"), ++failures) << k.name;
        EXPECT_EQ(c.lastFailure(), Failure::MissingInput) << k.name;
    }
    EXPECT_TRUE(service.requests("POST /v1/order").empty());
    // Back to a valid state, the same order goes.
    c.setScaleIndex(0);
    c.createOrder();
    ASSERT_TRUE(events.waitFor("onOrderUploadSuccess"));
}

TEST_F(PrintServiceTest, APasswordResetPatchesThePercentEncodedEmail)
{
    FabZatWrapper& c = clientWithSession();
    c.resetPassword(print::kCustomerEmail);
    ASSERT_TRUE(events.waitFor("onResetPasswordSuccess"));
    const Request reset = service.log().back();
    EXPECT_EQ(reset.method, "PATCH");
    // The e-mail is part of the path, so '+' becomes %2B and '@' becomes %40, while dots and
    // dashes stay. The path is compared in its encoded form.
    EXPECT_EQ(reset.path(), "/v1/user/reset/odile.quenneville%2Bprint%40fixture-mail.example");
    EXPECT_EQ(dmvtest::accessToken(reset), print::kPublisherToken);
    EXPECT_EQ(reset.headers.value("content-type"), "application/x-www-form-urlencoded; boundary=--BOUNDARY--VelmorQuilletDomovia");
    EXPECT_TRUE(reset.body.isEmpty());
    // The key uses the encoded path as it was received, so it matches the second reset.
    service.route("PATCH " + reset.path(), [](const Request&) { return Response{404, R"({"code":404,"message":"Utilisateur inconnu"})"}; });
    c.resetPassword(print::kCustomerEmail);
    ASSERT_TRUE(events.waitFor("onResetPasswordFailure"));
}

// ---------------------------------------------------------------------------------------------
// Failures of the service and the network

TEST_F(PrintServiceTest, AFailingTokenAnswersThePendingPriceAfterBoundedRetries)
{
    service.route(kToken, [](const Request&) { return Response{503, "<html>maintenance</html>"}; });
    FabZatWrapper& c = makeClient();
    // A short first wait keeps the test quick. The retries themselves are not changed by it.
    c.setRetryDelay(50);
    QElapsedTimer clock;
    clock.start();
    c.requestPrice(priceFile(), 1.8f);
    // Joins the attempts already running for the price: both callers are answered, but the token
    // requests below add up to one series and not two.
    c.ensureSession();
    ASSERT_TRUE(events.waitFor("price"));
    ASSERT_TRUE(events.waitFor("userLoginFailure"));
    EXPECT_EQ(service.requests(kToken).size(), static_cast<size_t>(FabZatWrapper::kMaxSessionAttempts));
    // Two waits of 50 and 100 ms make at least 150 ms. Only a lower bound is checked, as a busy
    // machine can take longer.
    EXPECT_GE(clock.elapsed(), 50 + 100); // the waits double
    EXPECT_EQ(events.price[0], "");
    EXPECT_EQ(events.price[1], "");
    EXPECT_EQ(events.price[6], "network_error");
    EXPECT_EQ(c.lastFailure(), Failure::NetworkError);
    EXPECT_EQ(events.count("price"), 1);

    // A refused publisher account is not asked again: the settings are at fault.
    service.route(kToken, [](const Request&) { return Response{400, R"({"error":"invalid_client"})"}; });
    c.requestPrice(priceFile(), 1.8f);
    ASSERT_TRUE(events.waitFor("price", 2));
    // One more request than before: a refusal with 400 ends the session at once, where the 503
    // above used up its attempts.
    EXPECT_EQ(service.requests(kToken).size(), static_cast<size_t>(FabZatWrapper::kMaxSessionAttempts) + 1);
    EXPECT_EQ(c.lastFailure(), Failure::NotConfigured);

    // Once the service is back, the next price goes through.
    service.route(kToken, nullptr);
    // The same client serves again: an earlier failure doesn't stick, not even one that blamed the
    // settings.
    c.requestPrice(priceFile(), 1.8f);
    ASSERT_TRUE(events.waitFor("price", 3));
    EXPECT_EQ(events.price[0].isEmpty(), false);
}

// Every endpoint answering garbage, half a body or a server error: each request ends with
// its failure signal, nothing crashes, nothing waits for ever.
TEST_F(PrintServiceTest, BadAnswersFromAnyEndpointEndInTheirFailureSignal)
{
    // The first three arrive with status 200, so it is the body that must be found unusable. A
    // client that looked at the status alone would report success for them.
    const std::pair<const char*, Response> answers[] = {
        {"not json", Response{200, "<html><body>Bad gateway</body></html>"}},
        {"truncated", Response{200, R"({"access_token":"PUBTOKEN-x","expires_in":36)"}},
        {"empty", Response{200, ""}},
        {"server error", Response{500, R"({"code":500,"message":"Internal Server Error"})"}},
    };
    struct Endpoint {
        QByteArray route;
        const char* signal;
        std::function<void(PrintServiceTest&, FabZatWrapper&)> start;
        bool readsBody = true; // false: only the status counts
    };
    const auto login = [](PrintServiceTest& t, FabZatWrapper& c) {
        t.service.accounts[print::kCustomerEmail] = print::kCustomerPassword;
        c.setAddress(clientAddress());
        c.setPassword(print::kCustomerPassword);
        c.login(print::kCustomerEmail, true);
    };
    const auto order = [](PrintServiceTest& t, FabZatWrapper& c) {
        QFile archive(t.backupFolder() + "/export.zip_base64");
        archive.open(QIODevice::WriteOnly);
        archive.write("UEsDBA==");
        archive.close();
        c.createOrder();
    };
    // Each endpoint with the signal its failure must end in and the action that reaches it. The
    // countries belong to starting the session, so their failure shows through the price that was
    // waiting for it.
    const Endpoint endpoints[] = {
        {"GET /v1/countries", "price", [](PrintServiceTest& t, FabZatWrapper& c) { c.requestPrice(t.priceFile(), 1.f); }},
        {"POST /v1/price", "price", [](PrintServiceTest& t, FabZatWrapper& c) { c.requestPrice(t.priceFile(), 1.f); }},
        {"POST /v1/user", "addressFailure",
         [](PrintServiceTest&, FabZatWrapper& c) {
             c.setAddress(clientAddress());
             c.login(print::kCustomerEmail, true);
         }},
        {"GET /v1/user", "addressFailure", login},
        {"POST /v1/address", "addressFailure", login},
        {"POST /v1/order", "onOrderUploadFailure", order},
        {"PATCH /v1/order/555/upload", "onOrderUploadFailure", order},
        {"PATCH /v1/user/reset/odile.quenneville%2Bprint%40fixture-mail.example", "onResetPasswordFailure",
         [](PrintServiceTest&, FabZatWrapper& c) { c.resetPassword(print::kCustomerEmail); }, false},
    };
    for (const Endpoint& endpoint : endpoints) {
        for (const auto& answer : answers) {
            // The password reset reads no body, so an answer with status 200 is a success whatever
            // it contains. Only the server error is tried on it.
            if (!endpoint.readsBody && answer.second.status < 400)
                continue;
            SCOPED_TRACE(endpoint.route.toStdString() + " / " + answer.first);
            // The lambda refers to the loop's answer, so the route is taken back at the end of the
            // round, before that answer goes out of use.
            service.route(endpoint.route, [&](const Request&) { return answer.second; });
            // Without the file and the stored password, each round starts as a first customer and
            // doesn't log in with what the round before left.
            QFile::remove(FabZatWrapper::loginFilePath());
            storedPasswords.clear();
            events = Events();
            FabZatWrapper& c = makeClient();
            // With the countries failing no session can start, so that round begins straight with
            // the price. The others need a session first, so that the failure comes from their own
            // endpoint.
            if (endpoint.route != "GET /v1/countries") {
                c.ensureSession();
                ASSERT_TRUE(events.waitFor("userLoginSuccess"));
            }
            if (endpoint.route.contains("/v1/order")) {
                // The order needs a login, an address and a price first.
                service.addresses = QJsonArray{storedAddress(311)};
                logInCustomer(c);
                ASSERT_TRUE(events.waitFor("addressSuccess"));
                priced(c);
            }
            // Forgets the signals of the preparation. The order rounds have an addressSuccess
            // behind them, which would otherwise fail the check below.
            events.names.clear();
            endpoint.start(*this, c);
            ASSERT_TRUE(events.waitFor(endpoint.signal));
            EXPECT_FALSE(events.names.contains("addressSuccess"));
            EXPECT_FALSE(events.names.contains("onOrderUploadSuccess"));
            // Turned into a QString because comparing two char pointers would compare addresses
            // and not texts.
            if (QString(endpoint.signal) == "price") {
                EXPECT_EQ(events.price[0], "");
            }
            EXPECT_NE(c.lastFailure(), Failure::None);
            service.route(endpoint.route, nullptr);
            client.reset();
        }
    }
}

TEST_F(PrintServiceTest, AServiceThatNeverAnswersTimesOut)
{
    // Two places to hang: at the token, before the session exists, and at the price itself. The
    // longer limit on the wait leaves room for the token's repeated attempts, each with its own
    // timeout.
    for (const QByteArray& route : {kToken, QByteArray("POST /v1/price")}) {
        service.route(route, [](const Request&) { return Response{200, "", false, true}; });
        events = Events();
        FabZatWrapper& c = makeClient();
        c.setTimeout(200);
        c.requestPrice(priceFile(), 1.f);
        ASSERT_TRUE(events.waitFor("price", 1, 10000)) << route.constData();
        EXPECT_EQ(events.price[0], "");
        EXPECT_EQ(c.lastFailure(), Failure::NetworkError);
        service.route(route, nullptr);
        client.reset();
    }
}

TEST_F(PrintServiceTest, WithoutSettingsNothingIsSentAndEveryRequestSaysNotConfigured)
{
    // Removed before the client is made, which then finds no settings at all.
    QFile::remove(internalStorage() + "/services.ini");
    FabZatWrapper& c = makeClient();
    EXPECT_FALSE(c.isConfigured());
    c.ensureSession();
    c.requestPrice(priceFile(), 1.f);
    c.login(print::kCustomerEmail, true);
    c.submitAddress();
    c.createOrder();
    c.resetPassword(print::kCustomerEmail);
    // The price is answered from the event loop, as the exporter listens only after asking.
    EXPECT_EQ(events.names, QStringList({"userLoginFailure", "userLoginFailure", "addressFailure", "addressFailure",
                                         "onOrderUploadFailure", "onResetPasswordFailure"}));
    ASSERT_TRUE(events.waitFor("price"));
    EXPECT_EQ(events.price[6], "not_configured");
    EXPECT_EQ(c.lastFailure(), Failure::NotConfigured);
    EXPECT_TRUE(service.log().empty());
}

TEST_F(PrintServiceTest, PrintSettingsTakeOnlyHttpsAddresses)
{
    // A slash at the end is dropped, and a bare host is taken as HTTPS. An address with another
    // scheme, even on this machine, or without a host gives an empty setting, and the print
    // service then counts as not configured.
    const std::pair<QString, QString> hosts[] = {
        {"https://api.print.example", "https://api.print.example"},
        {"https://api.print.example/", "https://api.print.example"},
        {"api.print.example", "https://api.print.example"},
        {"http://api.print.example", ""},
        {"http://127.0.0.1:8080", ""},
        {"ftp://api.print.example", ""},
        {"https://", ""},
    };
    for (const auto& host : hosts) {
        QSettings services(internalStorage() + "/services.ini", QSettings::IniFormat);
        services.setValue("print/apiHost", host.first);
        // Writes the file now, because load reads it from disk in the next step.
        services.sync();
        const utilities::ServiceSettings settings = utilities::ServiceSettings::load();
        EXPECT_EQ(settings.printApiHost, host.second) << host.first.toStdString();
        EXPECT_EQ(settings.isPrintServiceConfigured(), !host.second.isEmpty());
    }
}

// Starts the service with a certificate that the client must refuse. The parameter says which
// kind.
class TlsRefusalTest : public PrintServiceTest, public ::testing::WithParamInterface<FakePrintService::ECertificate> {
protected:
    TlsRefusalTest() : PrintServiceTest("FR", GetParam()) {}
};

// The certificate is checked for real: another host's, or one from an authority that is not
// trusted, fails the request and the user is told.
TEST_P(TlsRefusalTest, ACertificateThatDoesNotHoldFailsTheRequest)
{
    ASSERT_TRUE(started);
    FabZatWrapper& c = makeClient();
    c.requestPrice(priceFile(), 1.f);
    c.ensureSession();
    ASSERT_TRUE(events.waitFor("price"));
    ASSERT_TRUE(events.waitFor("userLoginFailure"));
    EXPECT_EQ(events.price[0], "");
    EXPECT_EQ(c.lastFailure(), Failure::NetworkError);
    // An empty log shows that the connection ended before any request, and so before the
    // publisher's credentials could be sent. The count of TLS failures shows that the certificate
    // was the reason and not a service that couldn't be reached.
    EXPECT_TRUE(service.log().empty());
    EXPECT_GT(service.server().tlsFailures, 0);
}

INSTANTIATE_TEST_SUITE_P(Certificates, TlsRefusalTest,
                         ::testing::Values(FakePrintService::ECertificate::WrongHost, FakePrintService::ECertificate::Untrusted),
                         [](const ::testing::TestParamInfo<FakePrintService::ECertificate>& info) {
                             return info.param == FakePrintService::ECertificate::WrongHost ? std::string("WrongHost")
                                                                                            : std::string("Untrusted");
                         });

// A service whose answer announces two gigabytes or never ends, or that redirects to an answer
// that never ends, sending as fast as the connection takes it while the program's thread is
// busy, also the moment each request has gone out: each answer stops at the cap of a JSON answer,
// holding no more than a few blocks, the log says why, and the price waiting for the session is
// answered as a service that failed.
TEST_F(PrintServiceTest, AnAnswerWithoutEndStopsAtItsCapAndCountsAsTheServiceFailing)
{
    using Flood = dmvtest::FloodServer;
    // The program's thread, busy drawing a frame between two turns of its loop.
    constexpr int kBusyMs = 100;
    for (const dmvtest::FloodCase& test : dmvtest::clientFloods()) {
        SCOPED_TRACE(test.name);
        // The flood uses the service's good certificate, so the connection is accepted and it is
        // the length of the answer that must make the session fail.
        Flood flood(test.body, service.certificates().serverCert, service.certificates().serverKey);
        ASSERT_TRUE(flood.listening());
        {
            // The block ends before the client is made, because the settings object writes the new
            // address to the file when it is destroyed.
            QSettings services(internalStorage() + "/services.ini", QSettings::IniFormat);
            services.setValue("print/apiHost", flood.url(QString()));
        }
        events = Events();
        dmvtest::LogCapture log;
        FabZatWrapper& c = makeClient(test.late ? new dmvtest::LateNetworkManager : nullptr);
        // The starting point of the measurement, taken after the client is made so that its own
        // memory isn't counted.
        const dmvtest::PeakMemory memory;
        c.requestPrice(priceFile(), 1.f);
        c.ensureSession();
        // A reading without bound is cut short, before it fills the machine's memory.
        ASSERT_TRUE(dmvtest::waitForWhileBusy(
            [&] { return (events.count("price") > 0 && events.count("userLoginFailure") > 0) || flood.sentBytes() > (64LL << 20); },
            kBusyMs, 15000));
        // The limit is 24 MiB for each connection, well above the cap of 1 MiB, since the sender
        // may have handed over more than the client has read. Without a cap the total would pass
        // it.
        ASSERT_LT(flood.sentBytes(), flood.connections() * (24LL << 20));
        const long long growth = memory.growthBytes();
        EXPECT_EQ(events.price[0], "");
        EXPECT_EQ(events.price[6], "network_error");
        EXPECT_EQ(c.lastFailure(), Failure::NetworkError);
        // A redirected attempt takes two connections, one for the redirect and one for the answer
        // it points to. The total shows that an answer that is too long is retried as often as a
        // failing service, and no more.
        const int perAttempt = test.body == Flood::EBody::Redirected ? 2 : 1;
        EXPECT_EQ(flood.connections(), FabZatWrapper::kMaxSessionAttempts * perAttempt);
        if (dmvtest::kMemoryGrowthTellsWhatIsHeld)
            EXPECT_LT(growth, 24LL << 20);
        // 1048576 bytes are 1 MiB, the cap named in the warning.
        EXPECT_TRUE(log.contains(Logger::WARNING, "larger than 1048576 bytes"));
        client.reset();
    }
}

// A redirect is followed on the service's host and no further: not to another address of this
// machine, never from HTTPS down to HTTP; a refused one fails the session as a service that
// failed, and nothing connects where it pointed.
TEST_F(PrintServiceTest, RedirectsAreFollowedOnTheServiceHostOnly)
{
    // A server on another loopback address. It should never be reached, and its count of
    // connections is checked after the last case.
    dmvtest::FakeHttpServer elsewhere(QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(elsewhere.listening());
    const QString host = service.apiHost();
    struct Case {
        const char* name;
        QString to; // the redirect's target, before its query
        bool followed;
    } const cases[] = {
        {"same host", "/v1/countries/moved", true},
        {"another address", QString(elsewhere.url("v1/countries")).replace("http://", "https://"), false},
        {"down to HTTP", QString(host).replace("https://", "http://") + "/v1/countries", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        service.route("GET /v1/countries", [&](const Request& r) {
            // The token is put into the target's query again, because the redirected request is
            // made from that address alone.
            const QByteArray to = test.to.toUtf8() + "?access_token=" + dmvtest::accessToken(r).toUtf8();
            return Response{302, "moved", false, false, {"Location: " + to}};
        });
        service.route("GET /v1/countries/moved", [&](const Request&) {
            return Response{200, QJsonDocument(service.countries).toJson(QJsonDocument::Compact)};
        });
        events = Events();
        dmvtest::LogCapture log;
        // The log keeps growing over the cases, so the requests for the moved list are counted
        // from here.
        const std::size_t landed = service.requests("GET /v1/countries/moved").size();
        FabZatWrapper& c = makeClient();
        c.ensureSession();
        // Waits for either outcome. A refused redirect is a failure of the service, so the session
        // is tried again before it gives up, which takes longer than a usual wait.
        ASSERT_TRUE(dmvtest::waitFor([&] { return events.count("userLoginSuccess") + events.count("userLoginFailure") > 0; },
                                     15000));
        EXPECT_EQ(events.count("userLoginSuccess"), test.followed ? 1 : 0);
        EXPECT_EQ(service.requests("GET /v1/countries/moved").size() - landed, test.followed ? 1u : 0u);
        if (!test.followed) {
            EXPECT_EQ(c.lastFailure(), Failure::NetworkError);
            EXPECT_TRUE(log.contains(Logger::WARNING, "was refused")) << test.name;
        }
        client.reset();
    }
    EXPECT_EQ(elsewhere.connections, 0);
}

TEST_F(PrintServiceTest, ThePriceFileIsTheOBJAloneZippedAndInBase64)
{
    const QString obj = QString::fromStdString(scratch.file("export.obj"));
    QFile f(obj);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("o Wall_1\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    f.close();
    const std::string result = FabZatWrapper::exportForPrice(obj.toStdString());
    EXPECT_EQ(QString::fromStdString(result), backupFolder() + "/objForPrice.zip_base64");
    QFile base64(QString::fromStdString(result));
    ASSERT_TRUE(base64.open(QIODevice::ReadOnly));
    const QByteArray zip = QByteArray::fromBase64(base64.readAll());
    // The signature of a local file header, which opens a ZIP archive with at least one entry.
    EXPECT_TRUE(zip.startsWith("PK\x03\x04"));
    // A ZIP archive keeps the names of its entries uncompressed, so the name can be searched for
    // in the raw bytes.
    EXPECT_TRUE(zip.contains("export.obj"));
    EXPECT_TRUE(zip.contains("Export for 3D Print"));
    // The archive before Base64 and the folder it was made from are working copies, and neither
    // may be left in the backup folder.
    EXPECT_FALSE(QFile::exists(backupFolder() + "/objForPrice.zip"));
    EXPECT_FALSE(QFileInfo::exists(backupFolder() + "/objForPrice"));
    // A missing OBJ gives an empty path instead of the path of a file that was not made.
    EXPECT_EQ(FabZatWrapper::exportForPrice(scratch.file("missing.obj")), "");
}

} // namespace
