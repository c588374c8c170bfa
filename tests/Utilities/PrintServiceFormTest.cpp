// The print service's form bodies: the encoding of keys and values, and the order upload's body
// written chunk by chunk.
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>

#include "Utilities/PrintServiceForm.h"
#include "support/TestSupport.h"

namespace {

using utilities::encodeForm;
using utilities::FormFields;
using utilities::writeUploadBody;

TEST(PrintServiceForm, EncodesKeysAndValuesOverTheirUtf8Bytes)
{
    const std::pair<FormFields, QByteArray> cases[] = {
        {{{"user[username]", "a b~"}}, "user%5Busername%5D=a%20b~"},
        {{{"k", "AZaz09-._~"}}, "k=AZaz09-._~"},
        {{{"email", "x+y@z.fr"}}, "email=x%2By%40z.fr"},
        {{{"\xc3\xa9", QStringLiteral("ü&=/?#%")}}, "%C3%A9=%C3%BC%26%3D%2F%3F%23%25"},
        {{{"a", ""}, {"b", "1"}, {"c", "\n"}}, "a=&b=1&c=%0A"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encodeForm(c.first), c.second) << c.second.constData();
}

TEST(PrintServiceForm, TheUploadBodyIsThePrefixThenTheWholeFilePercentEncoded)
{
    dmvtest::ScratchDir scratch;
    const QString source = QString::fromStdString(scratch.file("export.zip_base64"));
    const QString body = QString::fromStdString(scratch.file("export_request"));
    const QByteArray prefix = "order%5BuploadToken%5D=t&order%5Bfile%5D=";
    QByteArray base64;
    for (int i = 0; i < 60; ++i)
        base64 += QByteArray::number(QRandomGenerator(i).generate()).toBase64() + "+/=";
    // Sizes around the chunk: empty, shorter, exactly one and two chunks, and past them.
    const qint64 chunk = 7;
    for (const int size : {0, 1, 6, 7, 8, 14, 15, 100, base64.size()}) {
        QFile in(source);
        ASSERT_TRUE(in.open(QIODevice::WriteOnly));
        in.write(base64.left(size));
        in.close();
        ASSERT_TRUE(writeUploadBody(source, body, prefix, chunk)) << size;
        QFile out(body);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_EQ(out.readAll(), prefix + base64.left(size).toPercentEncoding()) << size;
        EXPECT_EQ(out.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    }
    // Nothing to read: no body is left behind.
    QFile::remove(source);
    EXPECT_FALSE(writeUploadBody(source, body, prefix, chunk));
    EXPECT_FALSE(QFile::exists(body));
}

} // namespace
