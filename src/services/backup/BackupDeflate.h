// The backup document deflated as it is written: compact JSON text in, the
// format's compressed document out (the 4-byte big-endian length of the text,
// then one zlib stream of it), the text itself never held whole.
//
// The text is cut into blocks of a fixed size, each deflated on its own on
// one of several threads, primed with the last 32 KB of the block before it,
// so that a match may still reach back across the cut. Each block but the
// last ends on a byte boundary (an empty stored block); the blocks follow one
// another behind the stream's header, and the Adler-32 of the whole text
// closes it. The result is one ordinary zlib stream that any inflater reads,
// at a fraction of the time one thread would take at the slow levels. The
// bytes depend only on the text and the level: not on the threads, nor on
// how the text was handed in.
#pragma once

#include <QByteArray>

#include <memory>

namespace solvanta::backup {

class DocumentDeflater {
public:
    // The text is cut every kBlockBytes; each block takes the kWindowBytes
    // before it as its dictionary.
    static constexpr qsizetype kBlockBytes = 1024 * 1024;
    static constexpr qsizetype kWindowBytes = 32 * 1024;

    // `level` is zlib's (1 to 9); `threads` 0 takes what the machine offers,
    // a few at most.
    explicit DocumentDeflater(int level, int threads = 0);
    ~DocumentDeflater();
    DocumentDeflater(const DocumentDeflater &) = delete;
    DocumentDeflater &operator=(const DocumentDeflater &) = delete;

    // False once the text passes what a restore takes (kMaxDocumentBytes),
    // or zlib failed.
    bool write(const QByteArray &text) { return write(text.constData(), text.size()); }
    bool write(const char *text, qsizetype size);
    // The compressed document; false when anything failed.
    bool finish(QByteArray *compressed);
    bool tooLarge() const;

    // How many threads deflate for a deflater made with `threads` 0.
    static int defaultThreads();

private:
    struct Work;
    std::unique_ptr<Work> m_work;
};

} // namespace solvanta::backup
