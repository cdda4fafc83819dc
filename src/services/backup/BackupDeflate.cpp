#include "services/backup/BackupDeflate.h"

#include "services/BoundedHandOff.h"
#include "services/backup/BackupFormat.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <deque>
#include <future>
#include <thread>
#include <utility>
#include <vector>

namespace solvanta::backup {

namespace {

// One block of the text and, once a thread has deflated it, its raw deflate
// data and the Adler-32 of its text.
struct Block {
    QByteArray input;
    QByteArray dictionary; // the window of text before it
    bool last = false;
    qsizetype inputSize = 0;
    QByteArray output;
    uLong adler = 0;
    bool ok = false;
    std::promise<void> done;
};
using BlockPtr = std::shared_ptr<Block>;

// The two bytes that open a zlib stream of deflate data with a 32 KB window
// at `level`, as zlib writes them (the level's class in FLEVEL, no preset
// dictionary: the blocks' dictionaries are their own text).
QByteArray zlibHeader(int level)
{
    const unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (0x78u << 8) | (levelClass << 6);
    header += 31 - header % 31;
    QByteArray bytes(2, '\0');
    qToBigEndian<quint16>(quint16(header), bytes.data());
    return bytes;
}

// Deflates one block into raw deflate data: primed with its dictionary,
// ended on a byte boundary, the last one with the stream's final block.
bool deflateBlock(z_stream &stream, Block &block)
{
    if (deflateReset(&stream) != Z_OK) return false;
    if (!block.dictionary.isEmpty() &&
        deflateSetDictionary(&stream, reinterpret_cast<const Bytef *>(block.dictionary.constData()),
                             uInt(block.dictionary.size())) != Z_OK)
        return false;
    const int flush = block.last ? Z_FINISH : Z_SYNC_FLUSH;
    stream.next_in = reinterpret_cast<Bytef *>(block.input.data());
    stream.avail_in = uInt(block.input.size());
    // The bound of the whole block at once, and the few bytes a flush adds.
    block.output.resize(qsizetype(deflateBound(&stream, uLong(block.input.size())) + 16));
    qsizetype written = 0;
    int status = Z_OK;
    for (;;) {
        if (written == block.output.size()) block.output.resize(block.output.size() * 2);
        stream.next_out = reinterpret_cast<Bytef *>(block.output.data() + written);
        stream.avail_out = uInt(block.output.size() - written);
        status = deflate(&stream, flush);
        written = block.output.size() - qsizetype(stream.avail_out);
        if (status == Z_STREAM_ERROR) return false;
        if (block.last ? status == Z_STREAM_END : (stream.avail_in == 0 && stream.avail_out > 0)) break;
    }
    block.output.resize(written);
    block.adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(block.input.constData()),
                          uInt(block.input.size()));
    return true;
}

} // namespace

struct DocumentDeflater::Work {
    explicit Work(int level, int threads)
        : level(level), jobs(std::size_t(threads) * 2), mostInFlight(std::size_t(threads) * 2)
    {
        out = QByteArray(4, '\0') + zlibHeader(level); // the length goes in front at the end
        pending.reserve(kBlockBytes);
        for (int i = 0; i < threads; ++i)
            workers.emplace_back([this] { deflateBlocks(); });
    }
    ~Work() { stop(); }

    // A thread's turn: each block handed in, until there are no more.
    void deflateBlocks()
    {
        z_stream stream{};
        const bool ready =
            deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        BlockPtr block;
        while (jobs.take(&block)) {
            block->ok = ready && deflateBlock(stream, *block);
            block->input = QByteArray(); // let go of on this thread, as soon as it is done with
            block->dictionary = QByteArray();
            block->done.set_value();
            block.reset();
        }
        if (ready) deflateEnd(&stream);
    }

    void handOver(bool last)
    {
        auto block = std::make_shared<Block>();
        block->input = std::move(pending);
        block->inputSize = block->input.size();
        block->dictionary = window;
        block->last = last;
        window = block->input.right(kWindowBytes);
        pending = QByteArray();
        if (!last) pending.reserve(kBlockBytes);
        inFlight.emplace_back(block, block->done.get_future());
        jobs.put(std::move(block));
        while (inFlight.size() > mostInFlight)
            takeOldest();
    }

    // The oldest block out, appended once it is deflated.
    void takeOldest()
    {
        auto [block, done] = std::move(inFlight.front());
        inFlight.pop_front();
        done.wait();
        if (!block->ok) {
            failed = true;
            return;
        }
        if (failed) return;
        out.append(block->output);
        adler = adler32_combine(adler, block->adler, z_off_t(block->inputSize));
    }

    void stop()
    {
        jobs.close();
        for (std::thread &worker : workers)
            if (worker.joinable()) worker.join();
        workers.clear();
    }

    const int level;
    QByteArray out;
    QByteArray pending; // the block being filled
    QByteArray window;  // the end of the block before it
    qint64 length = 0;
    uLong adler = adler32(0, nullptr, 0);
    bool failed = false;
    bool tooLarge = false;
    bool finished = false;
    BoundedHandOff<BlockPtr> jobs;
    const std::size_t mostInFlight;
    std::deque<std::pair<BlockPtr, std::future<void>>> inFlight;
    std::vector<std::thread> workers;
};

int DocumentDeflater::defaultThreads()
{
    // Half the machine's cores, so the till and the backup's own reading
    // keep theirs, and no more than the blocks in flight can use.
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores / 2, 1, 4);
}

DocumentDeflater::DocumentDeflater(int level, int threads)
    : m_work(std::make_unique<Work>(std::clamp(level, 1, 9), threads > 0 ? threads : defaultThreads()))
{
}

DocumentDeflater::~DocumentDeflater() = default;

bool DocumentDeflater::write(const char *text, qsizetype size)
{
    Work &w = *m_work;
    if (w.failed || w.finished) return false;
    w.length += size;
    if (w.length > kMaxDocumentBytes) {
        w.tooLarge = true;
        w.failed = true;
        return false;
    }
    // Cut at fixed places, whatever the pieces written: the same text always
    // gives the same bytes.
    while (size > 0) {
        const qsizetype taken = std::min(size, kBlockBytes - w.pending.size());
        w.pending.append(text, taken);
        text += taken;
        size -= taken;
        if (w.pending.size() == kBlockBytes) w.handOver(false);
    }
    return !w.failed;
}

bool DocumentDeflater::finish(QByteArray *compressed)
{
    Work &w = *m_work;
    if (w.failed || w.finished || !compressed) return false;
    w.finished = true;
    w.handOver(true);
    while (!w.inFlight.empty())
        w.takeOldest();
    w.stop();
    if (w.failed) return false;
    QByteArray trailer(4, '\0');
    qToBigEndian<quint32>(quint32(w.adler), trailer.data());
    w.out.append(trailer);
    qToBigEndian<quint32>(quint32(w.length), w.out.data());
    *compressed = std::move(w.out);
    w.out = QByteArray();
    return true;
}

bool DocumentDeflater::tooLarge() const
{
    return m_work->tooLarge;
}

} // namespace solvanta::backup
