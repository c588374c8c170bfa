/*
 * Hands contact cards to the reader as text and as files, and compares the resulting map as a
 * whole, so a missing or surplus key fails too. A successful parse replaces the map, a refused one
 * leaves it alone and explains itself in the error text. Only the first card of a text counts, and
 * within it the first entry of a kind.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Platform/VCardReader.h"
#include "support/TestSupport.h"

namespace vcard = platform::VCardReader;
using Contact = std::map<std::string, std::string>;

namespace {

// The second EMAIL and ADR must lose to the first ones, even though the home address is marked as
// preferred: order alone decides. The first blank of the folded NOTE line marks the fold, the
// second belongs to the text.
const std::string kVersion3 =
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "N:Dupont;Ren\xc3\xa9;;;\r\n"
    "FN:Ren\xc3\xa9 Dupont\r\n"
    "EMAIL;TYPE=work:rene@work.example\r\n"
    "EMAIL;TYPE=home,pref:rene@home.example\r\n"
    "TEL;TYPE=cell:+33 6 12 34 56 78\r\n"
    "item1.ADR;TYPE=home:;B\xc3\xa2t. 2;12 rue de la Paix\\, 2e \xc3\xa9tage;Paris;\xc3\x8ele-de-France;75002;fr\r\n"
    "ADR;TYPE=work:;;1 Other Street;Lyon;;69001;France\r\n"
    "NOTE:Folded across\r\n"
    "  two lines\r\n"
    "END:VCARD\r\n";

// LABEL holds a colon inside quotes, so the value starts only after the colon behind the closing
// quote. "tel:" has to be taken off the number, and the second card must not overwrite the first.
const std::string kVersion4 =
    "BEGIN:VCARD\n"
    "VERSION:4.0\n"
    "FN:Jane Q. Public\n"
    "N:Public;Jane;Quinlan;;\n"
    "EMAIL:jane@example.com\n"
    "TEL;VALUE=uri;TYPE=\"voice,home\":tel:+1-555-555-5555\n"
    "ADR;LABEL=\"123 Main St\\nAnytown: CA\":;Suite 100;123 Main Street;Anytown;CA;91921-1234;United States\n"
    "END:VCARD\n"
    "BEGIN:VCARD\nVERSION:4.0\nN:Second;Card;;;\nEND:VCARD\n";

TEST(VCardReader, FirstEntriesOfVersion3And4CardsFillTheTenKeys)
{
    struct Case {
        const char* what;
        std::string text;
        Contact expected;
    };
    // Without N, the FN text becomes the last name. The ISO code is derived from the country: "fr"
    // is put in capitals, "Germany" becomes DE, and "ær", two letters but three bytes, gives a
    // blank. In the Latin-1 card the byte FC is no valid UTF-8, so the text is converted and ü
    // comes out as C3 BC. Literals are split before "e 1" because a hex escape would swallow the
    // e.
    const std::vector<Case> cases = {
        {"version 3, folded, grouped, escaped, lower-case code", kVersion3,
         {{"Lastname", "Dupont"}, {"Firstname", "Ren\xc3\xa9"}, {"Email", "rene@work.example"},
          {"Street", "12 rue de la Paix, 2e \xc3\xa9tage"}, {"City", "Paris"}, {"State", "\xc3\x8ele-de-France"},
          {"PostalCode", "75002"}, {"Country", "fr"}, {"ISOCountry", "FR"}, {"Phone", "+33 6 12 34 56 78"}}},
        {"version 4, quoted colon in a parameter, tel: address, country by name", kVersion4,
         {{"Lastname", "Public"}, {"Firstname", "Jane"}, {"Email", "jane@example.com"},
          {"Street", "123 Main Street"}, {"City", "Anytown"}, {"State", "CA"}, {"PostalCode", "91921-1234"},
          {"Country", "United States"}, {"ISOCountry", "US"}, {"Phone", "+1-555-555-5555"}}},
        {"no address: the six address keys are blank",
         "BEGIN:VCARD\nVERSION:3.0\nFN:Solo\nEND:VCARD\n",
         {{"Lastname", "Solo"}, {"Firstname", ""}, {"Email", ""}, {"Street", ""}, {"City", ""}, {"State", ""},
          {"PostalCode", ""}, {"Country", ""}, {"ISOCountry", ""}, {"Phone", ""}}},
        {"Latin-1 bytes of an older program",
         "BEGIN:VCARD\nVERSION:3.0\nN:M\xfcller;J\xfcrgen\nADR:;;Stra\xdf" "e 1;K\xf6ln;;50667;Germany\nEND:VCARD\n",
         {{"Lastname", "M\xc3\xbcller"}, {"Firstname", "J\xc3\xbcrgen"}, {"Email", ""}, {"Street", "Stra\xc3\x9f" "e 1"},
          {"City", "K\xc3\xb6ln"}, {"State", ""}, {"PostalCode", "50667"}, {"Country", "Germany"},
          {"ISOCountry", "DE"}, {"Phone", ""}}},
        {"two letters that are no country code",
         "BEGIN:VCARD\nVERSION:3.0\nN:A;B\nADR:;;;;;;\xc3\xa6r\nEND:VCARD\n",
         {{"Lastname", "A"}, {"Firstname", "B"}, {"Email", ""}, {"Street", ""}, {"City", ""}, {"State", ""},
          {"PostalCode", ""}, {"Country", "\xc3\xa6r"}, {"ISOCountry", ""}, {"Phone", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This key must vanish, which shows that parse() does not merge into what the caller
        // passed.
        Contact contact = {{"Stale", "from before"}};
        std::string error;
        ASSERT_TRUE(vcard::parse(c.text, contact, error)) << error;
        EXPECT_EQ(contact, c.expected);
    }
}

TEST(VCardReader, MalformedCardsAreRefusedWithAMessageAndNothingChanged)
{
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // The message is searched for within the error, so the words around it may change. From the
    // third case on the text does begin as a card and breaks one rule: no end, no version, a
    // version that is not accepted, or a line without a colon.
    const std::vector<Case> cases = {
        {"empty", "", "holds no contact card"},
        {"not a card", "name,email\nRen\xc3\xa9,rene@x.example\n", "holds no contact card"},
        {"never ends", "BEGIN:VCARD\nVERSION:3.0\nN:A;B\n", "does not end"},
        {"no version", "BEGIN:VCARD\nN:A;B\nEND:VCARD\n", "no version"},
        {"version 2.1", "BEGIN:VCARD\nVERSION:2.1\nN:A;B\nEND:VCARD\n", "version 2.1"},
        {"a line that is no field", "BEGIN:VCARD\nVERSION:3.0\nthis is no field\nEND:VCARD\n", "is no field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must come back untouched, so a caller can keep showing the former contact after a
        // refusal.
        Contact contact = {{"Lastname", "Kept"}};
        std::string error;
        EXPECT_FALSE(vcard::parse(c.text, contact, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(contact, (Contact{{"Lastname", "Kept"}}));
    }
}

TEST(VCardReader, LargeFilesAreReadOnlyUpToTheBound)
{
    dmvtest::ScratchDir scratch;
    // A 50 MB card: one photo that never lets the card end within the bound.
    const std::string huge = scratch.file("huge.vcf");
    {
        std::ofstream out(huge, std::ios::binary);
        out << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Big;Photo\r\nPHOTO;ENCODING=b;TYPE=JPEG:";
        // Written 50 times, so the test itself holds 1 MB and not 50.
        const std::string chunk(1024 * 1024, 'A');
        for (int i = 0; i < 50; ++i)
            out << chunk;
        out << "\r\nEND:VCARD\r\n";
    }
    Contact contact;
    std::string error;
    EXPECT_FALSE(vcard::readFile(huge, contact, error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    // The name stood well before the bound, yet nothing of it is handed over, because the card did
    // not end in time.
    EXPECT_TRUE(contact.empty());

    // A whole address book of 50 MB: its first card is read.
    const std::string book = scratch.file("book.vcf");
    {
        std::ofstream out(book, std::ios::binary);
        // This card comes first and ends long before the bound. The loop below then adds cards of
        // about 1 KB until the file reaches 50 MB, so size alone must not cause a refusal.
        out << kVersion4;
        const std::string card = "BEGIN:VCARD\nVERSION:4.0\nN:Other;One;;;\nNOTE:" + std::string(1000, 'x') + "\nEND:VCARD\n";
        while (out.tellp() < 50LL * 1024 * 1024)
            out << card;
    }
    ASSERT_TRUE(vcard::readFile(book, contact, error)) << error;
    EXPECT_EQ(contact["Lastname"], "Public");

    // contact and error still hold what earlier calls left, so the return value has to be looked
    // at first and the message must be set anew.
    EXPECT_FALSE(vcard::readFile(scratch.file("missing.vcf"), contact, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

} // namespace
