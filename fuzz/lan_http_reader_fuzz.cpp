// Feeds arbitrary bytes, cut into arbitrary pieces, to the LAN request
// reader and checks what it promises: it never keeps more than its bounds,
// never frames a body longer than the length it accepted, once it has
// decided (complete or refused) nothing more changes it, and what it keeps
// for a next request stays within a head's bound.
#include "services/lan/LanHttpReader.h"

#include <cstdint>
#include <cstdlib>

using solvanta::LanHttpReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    // The first byte chooses the piece size, so the same bytes arrive in
    // different segmentations; a small body bound keeps the limits in reach.
    const size_t piece = 1 + data[0] % 64;
    LanHttpReader reader(4096);
    size_t fed = 0;
    for (size_t at = 1; at < size; at += piece) {
        const size_t n = std::min(piece, size - at);
        const LanHttpReader::State before = reader.state();
        reader.feed(QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(n)));
        fed += n;
        if (before == LanHttpReader::State::Complete || before == LanHttpReader::State::Refused) {
            if (reader.state() != before) std::abort();
        }
        if (reader.state() == LanHttpReader::State::ReadingHead &&
            fed > size_t(LanHttpReader::kMaxHeadBytes) + 64)
            std::abort();
        if (reader.state() == LanHttpReader::State::HeadReady) {
            if (reader.contentLength() < 0 || reader.contentLength() > 4096) std::abort();
            if (reader.request().method.isEmpty() || !reader.request().path.startsWith(QLatin1Char('/')))
                std::abort();
            reader.acceptBody();
        }
        if (reader.state() == LanHttpReader::State::Complete &&
            reader.request().body.size() != reader.contentLength())
            std::abort();
    }
    (void)reader.request().pairingKey();
    (void)reader.keepsConnection();
    // What is kept for a next request stays within a head's bound.
    if (reader.takeRest().size() > LanHttpReader::kMaxHeadBytes) std::abort();
    return 0;
}
