// Staff credential cards at a large shop's scale (2,000 team members in a
// vault of their own): a keystroke's worth of preview work in the card
// studio at 1240 × 760, both faces as 600 dpi PNG files, an A4 sheet PDF
// of 50 ID cards, and one scanned card verified against the staff list.
#include "data/VaultDatabase.h"
#include "services/cards/CredentialOutput.h"
#include "services/cards/CredentialSeal.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using namespace solvanta;

namespace {

constexpr int kStaff = 2000;
VaultDatabase *g_vault = nullptr;
std::vector<StaffMember> g_staff;

TenantProfile tenant()
{
    return g_vault->loadTenantProfile();
}

// What one keystroke in the studio costs: the profile read, the seal, the QR
// symbol and both faces painted at the size the preview has in a 1240 × 760
// studio (a canvas of about 764 × 620, badge faces of 342 × 485). Painted into an
// image of the canvas's size: the dialog itself cannot be linked into a bench
// while the pages and the services both define csvField.
void BM_StudioKeystroke(benchmark::State &state)
{
    CredentialCardOptions options = openingCredentialOptions(EventBadge);
    QImage canvas(764, 620, QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        options.eventName = (i++ % 2) ? QStringLiteral("East Africa Expo") : QStringLiteral("East Africa Expoa");
        const CredentialArtwork art = prepareCredentialArtwork(g_vault, g_staff.front(), tenant(), options);
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        const QSizeF mm = credentialCardSizeMm(options.kind);
        // The canvas's both-faces layout: two faces side by side in its room.
        const qreal fw = (764 - 56 - 24) / 2.0, fh = qMin(fw * mm.height() / mm.width(), 620.0 - 82);
        paintCredentialCard(&p, QRectF(28, 40, fw, fh), art, false);
        paintCredentialCard(&p, QRectF(28 + fw + 24, 40, fw, fh), art, true);
    }
}

void BM_PngFrontBack600dpi(benchmark::State &state)
{
    QTemporaryDir dir;
    CredentialCardOptions options;
    for (auto _ : state) {
        const CredentialArtwork art = prepareCredentialArtwork(g_vault, g_staff.front(), tenant(), options);
        if (!exportCredentialPngs(dir.filePath(QStringLiteral("card")), art)) state.SkipWithError("not written");
    }
}

void BM_SheetPdf50IdCards(benchmark::State &state)
{
    QTemporaryDir dir;
    CredentialCardOptions options;
    for (auto _ : state) {
        const TenantProfile t = tenant();
        std::vector<CredentialArtwork> cards;
        for (int i = 0; i < 50; ++i) cards.push_back(prepareCredentialArtwork(g_vault, g_staff[size_t(i)], t, options));
        if (!exportCredentialSheetPdf(dir.filePath(QStringLiteral("sheet.pdf")), cards)) state.SkipWithError("not written");
    }
}

void BM_VerifyScan(benchmark::State &state)
{
    // The holder sits at the end of the staff list, as far as a walk can go.
    const QString link = credentialVerifyUrl(g_vault, g_staff.back(), tenant(), {});
    for (auto _ : state) {
        const CredentialVerification r = verifyCredential(link, g_vault);
        if (r.verdict != Verified) state.SkipWithError("not verified");
    }
}

void BM_VerifyTypedSerial(benchmark::State &state)
{
    const QString serial = g_staff.back().card_serial.toLower();
    for (auto _ : state) benchmark::DoNotOptimize(verifyCredential(serial, g_vault).verdict);
}

BENCHMARK(BM_StudioKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngFrontBack600dpi)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SheetPdf50IdCards)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VerifyScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyTypedSerial)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    std::vector<char *> args(argv, argv + argc);
    char platform[] = "-platform";
    char offscreen[] = "offscreen";
    args.push_back(platform);
    args.push_back(offscreen);
    int qtArgc = int(args.size());
    QApplication app(qtArgc, args.data());
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    VaultDatabase vault;
    QString error;
    if (!vault.open(dir.filePath(QStringLiteral("vault")), &error)) {
        std::fprintf(stderr, "vault: %s\n", qPrintable(error));
        return 1;
    }
    TenantProfile t;
    t.id = QStringLiteral("5b0c7e1a-2f44-4d3b-9a6e-8c1f0d2e3b4a");
    t.name = QStringLiteral("Bench Wholesale Ltd");
    t.phone = QStringLiteral("+254 20 000 1111");
    vault.saveTenantProfile(t);
    for (int i = 0; i < kStaff; ++i) {
        StaffMember m;
        m.id = QStringLiteral("m-%1").arg(i, 5, 10, QLatin1Char('0'));
        m.name = QStringLiteral("Team Member %1").arg(i, 5, 10, QLatin1Char('0'));
        m.employee_id = QStringLiteral("EMP-%1").arg(i, 5, 10, QLatin1Char('0'));
        m.position = QStringLiteral("Sales Associate");
        m.department = QStringLiteral("Retail");
        if (!vault.saveStaffMember(m, false)) {
            std::fprintf(stderr, "staff not saved\n");
            return 1;
        }
    }
    g_vault = &vault;
    g_staff = vault.listStaffMembers(vault.currentTenantId());
    benchmark::RunSpecifiedBenchmarks();
    g_vault = nullptr;
    return 0;
}
