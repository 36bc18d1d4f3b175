// Run: fuzz_rtf -max_total_time=300 CORPUS tests/core/richtext/data
#include "core/richtext/rtf_reader.h"
#include "core/richtext/rtf_writer.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QTextDocument first;
    zentora::readRtf(input, &first);
    const QByteArray written = zentora::writeRtf(first);
    QTextDocument second;
    zentora::readRtf(written, &second);
    if (second.toPlainText() != first.toPlainText())
        std::abort(); // the writer lost or changed text
    if (zentora::writeRtf(second) != written)
        std::abort(); // writing what we read back is not stable
    return 0;
}
