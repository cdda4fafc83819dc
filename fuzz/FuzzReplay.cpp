// Runs a fuzz target's entry point over files, as libFuzzer does when given
// them, for builds without libFuzzer: every argument is a file, or a folder
// whose files are read in name order. A crash or a sanitizer report ends the
// program; otherwise it says how many inputs it ran.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

bool runFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray bytes = f.readAll();
    // A copy of exactly the input's size, so reading past its end is seen.
    std::vector<uint8_t> input(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(input.data(), input.size());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    int ran = 0;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1Char('-'))) continue; // libFuzzer's options
        const QFileInfo info(arg);
        if (info.isDir()) {
            for (const QFileInfo &file : QDir(arg).entryInfoList(QDir::Files, QDir::Name)) {
                if (!runFile(file.filePath())) return 2;
                ++ran;
            }
        } else {
            if (!runFile(arg)) return 2;
            ++ran;
        }
    }
    std::printf("%d inputs ran\n", ran);
    return ran > 0 ? 0 : 1;
}
