// Printing at the till: the ESC/POS stream of an 80 mm receipt of 30 lines,
// the HTML page of the same receipt, and a whole checkout on the reference
// shop, from posting the sale to the receipt's bytes taken by a raw-TCP
// printer on 127.0.0.1.
#include "records/CartLine.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "ReferenceShop.h"

#include "services/hardware/HardwareManager.h"
#include "services/printing/DocumentHtml.h"
#include "services/printing/EscPosReceipt.h"
#include "services/printing/ReceiptPrint.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

// Borrowed pointer to the shop that main owns. The benchmark library calls each function with only
// its state, so the shop reaches them through here; it is null outside the run.
ReferenceShop *g_shop = nullptr;

// The logo is drawn and encoded as PNG in memory, then carried as a base64 data URI, so the
// profile depends on no image file.
TenantProfile shopWithLogo()
{
    TenantProfile p;
    p.name = QStringLiteral("Mama Njeri Supermarket");
    p.phone = QStringLiteral("0711 222 333");
    p.email = QStringLiteral("shop@mamanjeri.co.ke");
    QImage logo(128, 128, QImage::Format_ARGB32);
    logo.fill(QColor(QStringLiteral("#1E3A8A")));
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer has to be open for writing before save(), which fills png through it; png is read
    // only afterwards.
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    p.business_logo_base64 = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    return p;
}

// A signed cash sale of 30 lines: fiscal stamp and verification QR included.
FinancialDocument thirtyLineReceipt()
{
    FinancialDocument doc;
    doc.doc_type = QStringLiteral("receipt");
    doc.doc_number = QStringLiteral("RCP-202603-0042");
    doc.status = QStringLiteral("paid");
    doc.customer_name = QStringLiteral("Achieng Otieno");
    doc.created_at = QStringLiteral("2026-03-05T11:07:00Z");
    for (int i = 0; i < 30; ++i) {
        DocumentLineItem line;
        line.name = QStringLiteral("Product %1 Family Pack 500g").arg(i + 1);
        // Quantities cycle 1, 2, 3 and prices climb from 45.5 to 335.5. Every fourth line from the
        // first has no tax, so 8 lines are at 0 and 22 at 16.
        line.qty = 1 + i % 3;
        line.unit_price = 45.5 + 10 * i;
        line.tax_rate = i % 4 == 0 ? 0 : 16;
        doc.line_items.append(line);
        // The totals are summed from the lines' own amounts, so a change to the lines above
        // carries through to them.
        doc.subtotal += line.netAmount();
        doc.tax_total += line.taxAmount();
    }
    doc.grand_total = doc.subtotal + doc.tax_total;
    doc.metadata = QStringLiteral(
        "{\"cash_tendered\":20000,\"change_due\":1250,\"kra_control_code\":\"KRACU0100001234\","
        "\"kra_invoice_number\":\"0040012345\",\"kra_qr_code_url\":"
        "\"https://itax.kra.go.ke/KRA-Portal/invoiceChk.htm?invoiceNo=0040012345\"}");
    return doc;
}

// The document and profile are built before the loop, so only building the byte stream is timed.
void BM_EscPosReceipt80mm_30Lines(benchmark::State &state)
{
    const FinancialDocument doc = thirtyLineReceipt();
    const TenantProfile shop = shopWithLogo();
    for (auto _ : state)
        benchmark::DoNotOptimize(buildEscPosReceipt(doc, shop, QString(), false, true, true, true));
}

void BM_ReceiptHtml80mm_30Lines(benchmark::State &state)
{
    const FinancialDocument doc = thirtyLineReceipt();
    const TenantProfile shop = shopWithLogo();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            renderDocumentHtml(doc, shop, QString(), true, true, QStringLiteral("80mm")));
}

// A raw-TCP receipt printer on 127.0.0.1 that takes every byte at once.
class LoopbackSink {
public:
    LoopbackSink()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroing the address leaves the port at 0, which lets the kernel pick a free one;
        // getsockname then reads back which it was.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(m_listener, 16);
        socklen_t len = sizeof addr;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Started last, because the thread uses the listener at once. It serves one connection at
        // a time, and others wait in the listen backlog.
        m_thread = std::thread([this]() {
            char buf[65536];
            while (!m_stop.load()) {
                const int c = ::accept(m_listener, nullptr, nullptr);
                // A failed accept goes back to the loop test, which is how the thread notices
                // m_stop once the listener is shut down.
                if (c < 0) continue;
                // Bytes are discarded until the client closes or the read fails, so a connection
                // left open holds the thread here.
                while (::read(c, buf, sizeof buf) > 0) {
                }
                ::close(c);
            }
        });
    }
    ~LoopbackSink()
    {
        // The flag is set before the shutdown, so the thread finds it set when its accept fails.
        // The join comes last, as the thread uses this object's members.
        m_stop.store(true);
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic_bool m_stop{false};
    std::thread m_thread;
};

void BM_CheckoutToPrinter_Cash5Lines(benchmark::State &state)
{
    LoopbackSink printer;
    // Declared after the printer, so it is destroyed first, while the printer is still listening.
    HardwareManager hw(g_shop->vault.get());
    PosHardwareConfig config = hw.loadConfig();
    // Copied before the address changes, so the saved configuration can be put back after the
    // loop.
    const PosHardwareConfig original = config;
    config.receipt_printer_uri = QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port());
    hw.saveConfig(config);
    int seed = 0;
    // Posting the sale and printing its receipt are both timed, and each pass takes the next seed.
    for (auto _ : state) {
        FinancialDocument doc;
        if (!postFiveProductCashSale(*g_shop, seed++, doc)) state.SkipWithError("sale failed");
        QString status;
        if (!printReceipt(nullptr, g_shop->vault.get(), &hw, doc, true, false, &status))
            state.SkipWithError(qPrintable(status));
    }
    // Reached after a failure too: SkipWithError ends the iterations but does not return from the
    // function.
    hw.saveConfig(original);
}

BENCHMARK(BM_EscPosReceipt80mm_30Lines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReceiptHtml80mm_30Lines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckoutToPrinter_Cash5Lines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Set before the application object, which reads it when constructed; a platform already
    // chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ReferenceShop shop = openWorkingCopy(QStringLiteral("-work-printing"));
    g_shop = &shop;
    // This lookup runs before any timing, so its cost stays out of the results. front() needs the
    // shop to have at least one customer.
    shop.vault->findCustomer(shop.tenant, shop.customers.front().phone, QString());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_shop = nullptr;
    shop.vault->close();
    return 0;
}
