// The program's request body against the local service's form decoder: every field the program sends
// arrives with the same name and value. The input is name, NUL, value, NUL, name, ... in UTF-8 (a
// missing last value is empty); the same bytes also go to the decoder as a raw body.
#include "fuzzcheck.h"
#include "service/formencode.h"

#include "form.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::string error;
    skev::parseForm(std::string_view(input.constData(), static_cast<size_t>(input.size())), error);

    const QList<QByteArray> pieces = input.split('\0');
    Fields fields;
    for (qsizetype i = 0; i < pieces.size(); i += 2) {
        const QString name = QString::fromUtf8(pieces[i]);
        if (!fields.contains(name))
            fields.insert(name, i + 1 < pieces.size() ? QString::fromUtf8(pieces[i + 1]) : QString());
    }

    const QByteArray body = encodeForm(fields);
    const auto decoded =
        skev::parseForm(std::string_view(body.constData(), static_cast<size_t>(body.size())), error);
    if (!decoded) {
        std::fprintf(stderr, "refused: %s\nbody: %s\n", error.c_str(), body.constData());
        std::abort();
    }
    skev::Fields expected;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        expected.emplace(it.key().toStdString(), it.value().toStdString());
    FUZZ_CHECK(*decoded == expected);
    return 0;
}
