// Writes the contact fuzz corpus: cards of both versions and a sync record.
#include <QCoreApplication>

#include <string>

#include "support/ProjectLibraryFixture.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 1;
    const std::string folder = argv[1];
    const bool written =
        dmvtest::writeText(folder + "/v3.vcf",
                           "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Dupont;Ren\xc3\xa9;;;\r\nEMAIL;TYPE=work:r@x.example\r\n"
                           "TEL:+33 6 12\r\nitem1.ADR;TYPE=home:;B\xc3\xa2t 2;12 rue\\, 2e;Paris;IDF;75002;fr\r\n"
                           "NOTE:folded\r\n  line\r\nEND:VCARD\r\n")
        && dmvtest::writeText(folder + "/v4.vcf",
                              "BEGIN:VCARD\nVERSION:4.0\nFN:Jane\nN:Public;Jane;;;\n"
                              "TEL;VALUE=uri;TYPE=\"voice,home\":tel:+1-555\n"
                              "ADR;LABEL=\"a\\nb: c\":;;1 Main St;Town;CA;9;United States\nEND:VCARD\n")
        && dmvtest::writeText(folder + "/record.txt",
                              "uuid={0f7a6c1e-1d2b-4c3a-9e8f-123456789abc}\ndevice=home\nrevision=abc\n"
                              "modified=2026-12-31T10:00:00.000Z\nsize=12\nmd5=0123456789abcdef0123456789abcdef\n");
    return written ? 0 : 1;
}
