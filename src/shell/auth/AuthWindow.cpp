// The sign-in window's construction, navigation, status line, connection
// settings and the prefill of an unfinished registration. What the buttons do
// lives in AuthSignIn.cpp, AuthRegistration.cpp and PasswordResetDialog.cpp.
#include "shell/auth/AuthWindow.h"

#include "data/VaultDatabase.h"
#include "platform/localisation/CountryChoices.h"
#include "services/ServiceAddress.h"
#include "services/cloud/ApiClient.h"
#include "shell/auth/ServerAddress.h"
#include "uikit/Glyphs.h"
#include "uikit/MakerContacts.h"
#include "uikit/Navigation.h"
#include "uikit/about/AboutOverlay.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace solvanta {

namespace {

constexpr char kExampleOwnerEmail[] = "owner@yourbusiness.co.ke";

// The painted left panel: a deep gradient with two soft glows.
class HeroBrandPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The layers are painted from back to front: the opaque gradient first, then the translucent
    // glows, which blend with what is already there.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        const qreal w = r.width();
        const qreal h = r.height();
        QLinearGradient base(0, 0, w, h);
        base.setColorAt(0, QColor(QStringLiteral("#0F172A")));
        base.setColorAt(0.52, QColor(QStringLiteral("#1E1B4B")));
        base.setColorAt(1, QColor(QStringLiteral("#312E81")));
        p.fillRect(r, base);
        // The glow fades to the same colour at alpha 0, and a radial gradient carries its last
        // stop on beyond the radius. Filling the whole panel therefore tints just the circle.
        // `color` is a copy, so changing its alpha does not reach the caller.
        auto glow = [&](qreal cx, qreal cy, qreal radius, QColor color, int alpha) {
            QRadialGradient g(QPointF(cx, cy), radius);
            color.setAlpha(alpha);
            g.setColorAt(0, color);
            color.setAlpha(0);
            g.setColorAt(1, color);
            p.fillRect(r, g);
        };
        // Centres and radii are fractions of the panel, so the glows scale with it. At a width of
        // 395 the first has its centre near x = 340 and a radius of about 257, and the right edge
        // cuts it off.
        glow(0.86 * w, 0.16 * h, 0.65 * w, QColor(QStringLiteral("#6366F1")), 105);
        glow(0.14 * w, 0.88 * h, 0.62 * w, QColor(QStringLiteral("#10B981")), 80);
    }
};

// The object name gives style sheets and findChild() a handle on the field. With `password` set
// the typed characters are masked.
QLineEdit *makeField(const QString &objectName, const QString &placeholder, int codePoint, QWidget *parent,
                     bool password = false)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    field->setMinimumHeight(40);
    if (password) field->setEchoMode(QLineEdit::Password);
    addLineEditGlyph(field, codePoint, QColor(QStringLiteral("#64748B")));
    return field;
}

// The flat button takes its whole look, hover included, from `style`, and stays reachable by
// keyboard as a button.
QPushButton *makeLink(const QString &text, const QString &style, QWidget *parent)
{
    auto *link = new QPushButton(text, parent);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(style);
    return link;
}

// The page's one main action: a tall button with a white glyph.
QPushButton *makeMainButton(const QString &text, const QString &objectName, int codePoint, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setIcon(glyphIcon(codePoint, Qt::white, 15));
    button->setMinimumHeight(44);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Picks the first entry whose data equals `value` in any letter case, so "RETAIL" finds "retail".
// An empty or unknown value leaves the current choice alone, which lets the prefill pass on
// whatever the vault holds.
void selectByData(QComboBox *combo, const QString &value)
{
    if (value.isEmpty()) return;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toString().compare(value, Qt::CaseInsensitive) == 0) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

// The same search over the visible text, for the currency list, whose entries carry no data.
void selectByText(QComboBox *combo, const QString &value)
{
    if (value.isEmpty()) return;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).compare(value, Qt::CaseInsensitive) == 0) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

} // namespace

// The look comes from whichever style sheet addresses the object name; the label sets none itself.
QLabel *createEyebrowLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("Eyebrow"));
    return label;
}

// Builds one icon-and-text row for a dark background: the text colours are white and light grey.
// The labels are children of the row, so they go when it goes.
QWidget *createAuthFeatureRow(int codePoint, const QString &accentColor, const QString &title,
                              const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("TransparentWrap"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(13);

    auto *icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("AuthFeatIcon"));
    icon->setFixedSize(38, 38);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(glyphPixmap(codePoint, QColor(accentColor), 17, 2.0));
    // The selector names the object, so the border and fill stay on this label and do not spread
    // to widgets below it, such as a tooltip.
    icon->setStyleSheet(
        QStringLiteral("QLabel#AuthFeatIcon { background-color: rgba(255, 255, 255, 0.10); "
                       "border-radius: 11px; border: 1px solid rgba(255, 255, 255, 0.15); }"));
    // Aligned to the top, so the icon stays level with the title when the text wraps to more
    // lines.
    layout->addWidget(icon, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *titleLabel = new QLabel(title, row);
    titleLabel->setStyleSheet(
        QStringLiteral("color: white; font-size: 13.5px; font-weight: 700; background: transparent;"));
    auto *textLabel = new QLabel(text, row);
    textLabel->setWordWrap(true);
    textLabel->setStyleSheet(QStringLiteral("color: #CBD5E1; font-size: 12px; background: transparent;"));
    column->addWidget(titleLabel);
    column->addWidget(textLabel);
    layout->addLayout(column, 1);
    return row;
}

// The order matters: the editable flag is set before the pages are built, the pages before the
// signals are connected, and the prefill comes last because it uses widgets from both pages, the
// mode bar and the status line.
AuthWindow::AuthWindow(VaultDatabase *vault, ApiClient *api, QWidget *parent)
    : QDialog(parent), m_vault(vault), m_api(api)
{
    setWindowTitle(QStringLiteral("Solvanta Desk — Welcome"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/solvanta.png")));
    setMinimumSize(1020, 665);
    resize(1040, 680);
    // Read by buildSignInPage() to lock the address field and by storeServerAddress() to ignore
    // its text, so both follow one decision made when the window is created.
    m_serverAddressEditable = !vaultHoldsBusiness(vault);

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildBrandPanel());

    auto *right = new QWidget(this);
    auto *column = new QVBoxLayout(right);
    column->setContentsMargins(36, 30, 36, 24);
    column->setSpacing(14);

    m_modeBar = new SegmentedBar(right);
    m_modeBar->setObjectName(QStringLiteral("AuthModeBar"));
    m_modeBar->addSegment(QStringLiteral("Sign In"), 0xF2F6, QColor(QStringLiteral("#4F46E5")));
    m_modeBar->addSegment(QStringLiteral("Create Business"), 0xE2CA, QColor(QStringLiteral("#10B981")));
    column->addWidget(m_modeBar);

    m_pages = new SmoothStackedWidget(right);
    // The pages go in the same order as the segments above, 0 for sign-in and 1 for registration.
    // The bar's index is passed straight to the pages, and showRegistrationPage() uses 1 for both,
    // so a new page or segment must keep the two in step.
    m_pages->addWidget(buildSignInPage());
    m_pages->addWidget(buildRegistrationPage());
    column->addWidget(m_pages, 1);

    m_status = new QLabel(right);
    m_status->setObjectName(QStringLiteral("AuthStatus"));
    // Error text from the server ends up here; as plain text, any markup in it is shown literally.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setMinimumHeight(20);
    column->addWidget(m_status);
    root->addWidget(right, 1);

    // A message belongs to the page it arose on, so switching clears it.
    connect(m_modeBar, &SegmentedBar::currentChanged, this, [this](int index) {
        m_status->clear();
        m_pages->fadeToIndex(index);
    });

    // Return in the secret field signs in (its own connection); no button may
    // take the key as the window's default as well.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    // Runs after the children exist and may open the window on the registration page instead of
    // the sign-in page.
    if (m_vault) prefillUnfinishedRegistration();
}

AuthWindow::~AuthWindow() = default;

QWidget *AuthWindow::buildBrandPanel()
{
    auto *panel = new HeroBrandPanel(this);
    // At the minimum window width of 1020 this leaves 625 px for the right side, or 553 px for the
    // forms once the two 36 px margins are taken off.
    panel->setFixedWidth(395);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(36, 38, 36, 30);
    layout->setSpacing(18);

    auto *brand = new QHBoxLayout;
    brand->setSpacing(12);
    auto *logo = new QLabel(panel);
    logo->setPixmap(QPixmap(QStringLiteral(":/icons/solvanta-128.png"))
                        .scaled(44, 44, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The labels on this panel ask for a transparent background, so that a general label fill from
    // the application's style sheet does not cover the painted gradient.
    logo->setStyleSheet(QStringLiteral("background: transparent;"));
    brand->addWidget(logo);
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    auto *product = new QLabel(QStringLiteral("Solvanta Desk"), panel);
    product->setStyleSheet(
        QStringLiteral("color: white; font-size: 18.5px; font-weight: 800; background: transparent;"));
    auto *tagline = new QLabel(QStringLiteral("BUSINESS & POS PLATFORM"), panel);
    tagline->setStyleSheet(QStringLiteral("color: #A5B4FC; font-size: 10px; font-weight: 700; "
                                          "letter-spacing: 1.0px; background: transparent;"));
    names->addWidget(product);
    names->addWidget(tagline);
    brand->addLayout(names);
    brand->addStretch();
    layout->addLayout(brand);

    layout->addSpacing(12);
    auto *headline = new QLabel(QStringLiteral("Run your business smoothly, online or offline."), panel);
    headline->setWordWrap(true);
    headline->setStyleSheet(QStringLiteral(
        "color: white; font-size: 26px; font-weight: 800; line-height: 1.25; background: transparent;"));
    layout->addWidget(headline);
    auto *lead =
        new QLabel(QStringLiteral("Point of Sale, stock tracking, professional invoices, customer records, "
                                  "and staff payroll — all in one fast desktop workspace."),
                   panel);
    lead->setWordWrap(true);
    lead->setStyleSheet(QStringLiteral("color: #CBD5E1; font-size: 13px; background: transparent;"));
    layout->addWidget(lead);
    layout->addSpacing(10);

    layout->addWidget(createAuthFeatureRow(
        0xF788, QStringLiteral("#34D399"), QStringLiteral("Fast Point of Sale & Receipts"),
        QStringLiteral("Scan barcodes, accept Cash, M-Pesa, or Card, and print A4 or 80mm thermal receipts."),
        panel));
    layout->addWidget(createAuthFeatureRow(
        0xF0EE, QStringLiteral("#818CF8"), QStringLiteral("Works With or Without Internet"),
        QStringLiteral("Keep selling even when Wi-Fi drops. Everything saves "
                       "automatically and syncs when back online."),
        panel));
    layout->addWidget(createAuthFeatureRow(
        0xF0C0, QStringLiteral("#38BDF8"), QStringLiteral("Built for Growing Teams"),
        QStringLiteral(
            "Track products, low-stock alerts, customer accounts, staff shifts, tasks, and payroll."),
        panel));
    // Takes up the spare height, which keeps the footer at the bottom when the window grows.
    layout->addStretch();

    auto *footer = new QHBoxLayout;
    auto *maker =
        makeLink(QStringLiteral("%1 · %2").arg(QLatin1String(maker::kName), QLatin1String(maker::kWebDomain)),
                 QStringLiteral("QPushButton { color: rgba(148, 163, 184, 0.82); font-size: 11.5px; "
                                "font-weight: 600; border: none; background: transparent; padding: 0; }"
                                "QPushButton:hover { color: white; }"),
                 panel);
    // The address opens in the desktop's own browser. Passing `this` as context ties the
    // connection to the life of the window.
    connect(maker, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(maker::kWebsite))); });
    footer->addWidget(maker);
    footer->addStretch();
    auto *about = new QPushButton(QStringLiteral("About"), panel);
    about->setCursor(Qt::PointingHandCursor);
    about->setStyleSheet(
        QStringLiteral("QPushButton { background: rgba(255, 255, 255, 0.12); color: white; border: 1px solid "
                       "rgba(255, 255, 255, "
                       "0.18); border-radius: 8px; padding: 4px 10px; font-size: 11px; font-weight: 600; }"
                       "QPushButton:hover { background: rgba(255, 255, 255, 0.22); }"));
    connect(about, &QPushButton::clicked, this, [this] { AboutOverlay::showOverlay(this, 0); });
    footer->addWidget(about);
    layout->addLayout(footer);
    return panel;
}

// Creates the identifier, secret and server address fields that the sign-in code reads later. It
// needs m_serverAddressEditable to be set already.
QWidget *AuthWindow::buildSignInPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(10);

    auto *title = new QLabel(QStringLiteral("Welcome back"), page);
    title->setObjectName(QStringLiteral("PageTitle"));
    layout->addWidget(title);
    auto *intro =
        new QLabel(QStringLiteral("Sign in with your Owner email or Staff ID & PIN, or click Create "
                                  "Business above to register your shop."),
                   page);
    intro->setObjectName(QStringLiteral("Muted"));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addSpacing(6);

    layout->addWidget(createEyebrowLabel(QStringLiteral("EMAIL OR STAFF ID"), page));
    m_identifier =
        makeField(QStringLiteral("IdentifierField"),
                  QStringLiteral("%1 or EMP-0002").arg(QLatin1String(kExampleOwnerEmail)), 0xF007, page);
    layout->addWidget(m_identifier);
    layout->addSpacing(2);
    layout->addWidget(createEyebrowLabel(QStringLiteral("PASSWORD OR STAFF PIN"), page));
    m_secret = makeField(QStringLiteral("SecretField"), QStringLiteral("Account password or Staff PIN"),
                         0xF023, page, true);
    // This is the connection that makes Return sign in; the constructor switches off autoDefault
    // on the buttons so that the same key press does not also click one of them.
    connect(m_secret, &QLineEdit::returnPressed, this, &AuthWindow::onLoginClicked);
    layout->addWidget(m_secret);

    auto *links = new QHBoxLayout;
    auto *forgot =
        makeLink(QStringLiteral("  Forgot / Reset password?"),
                 QStringLiteral("QPushButton { color: #4F46E5; font-size: 12px; font-weight: 700; border: "
                                "none; background: transparent; padding: 0; text-align: left; }"
                                "QPushButton:hover { color: #3730A3; text-decoration: underline; }"),
                 page);
    forgot->setIcon(glyphIcon(0xF084, QColor(QStringLiteral("#4F46E5")), 12));
    connect(forgot, &QPushButton::clicked, this, &AuthWindow::onForgotPasswordClicked);
    links->addWidget(forgot);
    links->addStretch();
    auto *settings =
        makeLink(QStringLiteral("Connection settings"),
                 QStringLiteral("QPushButton { color: #6366F1; font-size: 12px; font-weight: 600; "
                                "border: none; background: transparent; padding: 0; }"
                                "QPushButton:hover { color: #4338CA; }"),
                 page);
    links->addWidget(settings);
    layout->addLayout(links);

    m_connectionPanel = new QWidget(page);
    m_connectionPanel->setObjectName(QStringLiteral("ConnectionPanel"));
    auto *panel = new QVBoxLayout(m_connectionPanel);
    panel->setContentsMargins(0, 0, 0, 4);
    panel->setSpacing(4);
    panel->addWidget(createEyebrowLabel(QStringLiteral("CLOUD SERVER ADDRESS"), m_connectionPanel));
    m_serverAddress = makeField(QStringLiteral("ServerAddressField"), QString(), 0xF0AC, m_connectionPanel);
    // With a cloud client the field shows the address that client uses now. Without one it is
    // looked up from the vault, so the panel can still be filled.
    m_serverAddress->setText(m_api ? m_api->baseUrl() : serviceBaseUrl(m_vault, ServiceParty::Cloud));
    // Appears once the field is emptied and shows the default service address.
    m_serverAddress->setPlaceholderText(defaultServiceUrl(ServiceParty::Cloud));
    // Read-only rather than disabled, so the address can still be selected and copied.
    m_serverAddress->setReadOnly(!m_serverAddressEditable);
    panel->addWidget(m_serverAddress);
    if (!m_serverAddressEditable) {
        auto *note =
            new QLabel(QStringLiteral("This desk already holds a business. Only a signed-in owner can "
                                      "change the cloud server, in Settings."),
                       m_connectionPanel);
        note->setObjectName(QStringLiteral("Muted"));
        note->setWordWrap(true);
        panel->addWidget(note);
    }
    // Stays out of the way until the link is clicked or storeServerAddress() has an unacceptable
    // address to point at.
    m_connectionPanel->hide();
    layout->addWidget(m_connectionPanel);
    // isHidden() reports the panel's own state, whereas isVisible() is also false while a parent
    // is not shown. Because the state is read at each click, the link also closes a panel that
    // storeServerAddress() opened.
    connect(settings, &QPushButton::clicked, this,
            [this] { m_connectionPanel->setVisible(m_connectionPanel->isHidden()); });

    layout->addSpacing(4);
    auto *signIn = makeMainButton(QStringLiteral("  Sign In"), QStringLiteral("PrimaryBtn"), 0xF2F6, page);
    connect(signIn, &QPushButton::clicked, this, &AuthWindow::onLoginClicked);
    layout->addWidget(signIn);

    layout->addSpacing(14);
    auto *invite = new QFrame(page);
    invite->setObjectName(QStringLiteral("SubtlePanel"));
    auto *inviteLayout = new QHBoxLayout(invite);
    inviteLayout->setContentsMargins(14, 12, 14, 12);
    inviteLayout->setSpacing(12);
    auto *inviteText = new QLabel(
        QStringLiteral(
            "<b>New to Solvanta Desk?</b><br><span style='font-size:11.5px; color:#64748B;'>Register your "
            "own business account to customize your logo, currency, tax regime, and ledger.</span>"),
        invite);
    // Rich text is needed for the bold line and the smaller one below it. The text is fixed here
    // and contains nothing typed by a user.
    inviteText->setTextFormat(Qt::RichText);
    inviteText->setWordWrap(true);
    inviteLayout->addWidget(inviteText, 1);
    auto *create = new QPushButton(QStringLiteral("  Create Business..."), invite);
    create->setIcon(glyphIcon(0xE2CA, QColor(QStringLiteral("#059669")), 13));
    create->setCursor(Qt::PointingHandCursor);
    connect(create, &QPushButton::clicked, this, [this] { showRegistrationPage(true); });
    inviteLayout->addWidget(create);
    layout->addWidget(invite);
    layout->addStretch();
    return page;
}

// Builds the form inside a scroll area, so it stays reachable when it is taller than the window.
// The fields are created first and placed in the grid afterwards.
QWidget *AuthWindow::buildRegistrationPage()
{
    auto *scroll = new QScrollArea(this);
    // Lets the form follow the width of the viewport. The horizontal bar is off, so a form that
    // kept a width of its own could be cut off at the right with no way to reach it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *wrap = new QWidget(scroll);
    wrap->setObjectName(QStringLiteral("TransparentWrap"));
    auto *layout = new QVBoxLayout(wrap);
    layout->setContentsMargins(0, 4, 4, 4);
    layout->setSpacing(9);

    auto *title = new QLabel(QStringLiteral("Set up your business"), wrap);
    title->setObjectName(QStringLiteral("PageTitle"));
    layout->addWidget(title);
    auto *intro = new QLabel(
        QStringLiteral("Register your business and verify your email to unlock your workspace."), wrap);
    intro->setObjectName(QStringLiteral("Muted"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(7);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    m_businessName = makeField(QStringLiteral("BusinessNameField"),
                               QStringLiteral("e.g. Baraka Supermarket Ltd"), 0xF1AD, wrap);
    m_businessType = new QComboBox(wrap);
    m_businessType->setObjectName(QStringLiteral("BusinessTypeCombo"));
    // The size hint is taken from the 14 characters set below instead of the longest entry, so a
    // long name in the list does not push the two equal columns out of balance.
    m_businessType->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_businessType->setMinimumContentsLength(14);
    // The text is for the reader; the data is what goes into the registration record and what the
    // prefill matches. A label can be reworded freely, but changed data no longer matches
    // businesses already stored.
    m_businessType->addItem(QStringLiteral("Retail Shop / Supermarket"), QStringLiteral("retail"));
    m_businessType->addItem(QStringLiteral("Services & Consulting"), QStringLiteral("service"));
    m_businessType->addItem(QStringLiteral("Wholesale & Distribution"), QStringLiteral("wholesale"));
    m_businessType->addItem(QStringLiteral("Manufacturing"), QStringLiteral("manufacturing"));

    m_country = new QComboBox(wrap);
    m_country->setObjectName(QStringLiteral("CountryCombo"));
    m_country->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_country->setMinimumContentsLength(12);
    // The entries are added in the order of countryChoices(), and the currency handler below uses
    // the row as an index into that same list. Sorting or inserting entries here would pair
    // countries with the wrong currencies.
    for (const CountryChoice &c : countryChoices())
        m_country->addItem(QStringLiteral("%1 (%2)").arg(c.name, c.code), c.code);
    m_currency = new QComboBox(wrap);
    m_currency->setObjectName(QStringLiteral("CurrencyCombo"));
    m_currency->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_currency->setMinimumContentsLength(6);
    // These entries have no data, so the code itself is what onRegisterClicked() reads as the
    // current text.
    m_currency->addItems(supportedCurrencyCodes());
    // Set before the country handler is connected. The first country is already selected by then
    // and sends no signal, so KES stays until the country changes.
    selectByText(m_currency, QStringLiteral("KES"));
    connect(m_country, &QComboBox::currentIndexChanged, this, [this](int row) {
        const auto &choices = countryChoices();
        // The row is -1 when nothing is selected, which the range test rejects. The suggested
        // currency can be changed by hand, but choosing another country replaces it again.
        if (row >= 0 && row < choices.size()) selectByText(m_currency, choices.at(row).currency);
    });

    m_fullName = makeField(QStringLiteral("FullNameField"), QStringLiteral("Your Full Name"), 0xF007, wrap);
    m_phone = makeField(QStringLiteral("PhoneField"), QStringLiteral("+254 700 000 000"), 0xF095, wrap);
    m_registerEmail =
        makeField(QStringLiteral("RegisterEmailField"), QLatin1String(kExampleOwnerEmail), 0xF0E0, wrap);
    m_password = makeField(QStringLiteral("PasswordField"), QStringLiteral("At least 6 characters"), 0xF023,
                           wrap, true);
    m_confirmPassword = makeField(QStringLiteral("ConfirmPasswordField"), QStringLiteral("Repeat password"),
                                  0xF084, wrap, true);

    // Captions sit in the even rows and their fields in the odd row below, so a new pair takes two
    // rows. The e-mail address spans both columns.
    grid->addWidget(createEyebrowLabel(QStringLiteral("BUSINESS NAME *"), wrap), 0, 0);
    grid->addWidget(createEyebrowLabel(QStringLiteral("BUSINESS TYPE"), wrap), 0, 1);
    grid->addWidget(m_businessName, 1, 0);
    grid->addWidget(m_businessType, 1, 1);
    grid->addWidget(createEyebrowLabel(QStringLiteral("COUNTRY"), wrap), 2, 0);
    grid->addWidget(createEyebrowLabel(QStringLiteral("DEFAULT CURRENCY"), wrap), 2, 1);
    grid->addWidget(m_country, 3, 0);
    grid->addWidget(m_currency, 3, 1);
    grid->addWidget(createEyebrowLabel(QStringLiteral("YOUR NAME *"), wrap), 4, 0);
    grid->addWidget(createEyebrowLabel(QStringLiteral("PHONE NUMBER"), wrap), 4, 1);
    grid->addWidget(m_fullName, 5, 0);
    grid->addWidget(m_phone, 5, 1);
    grid->addWidget(createEyebrowLabel(QStringLiteral("EMAIL ADDRESS *"), wrap), 6, 0, 1, 2);
    grid->addWidget(m_registerEmail, 7, 0, 1, 2);
    grid->addWidget(createEyebrowLabel(QStringLiteral("PASSWORD *"), wrap), 8, 0);
    grid->addWidget(createEyebrowLabel(QStringLiteral("CONFIRM PASSWORD *"), wrap), 8, 1);
    grid->addWidget(m_password, 9, 0);
    grid->addWidget(m_confirmPassword, 9, 1);
    layout->addLayout(grid);

    m_registerError = new QLabel(wrap);
    m_registerError->setObjectName(QStringLiteral("RegisterFormError"));
    m_registerError->setTextFormat(Qt::PlainText);
    m_registerError->setWordWrap(true);
    m_registerError->setStyleSheet(QStringLiteral("color: #EF4444; font-size: 12.5px; font-weight: 600;"));
    // Hidden at first, so the empty label takes no room; checkRegistrationForm() shows it when a
    // submit finds something wrong.
    m_registerError->hide();
    layout->addWidget(m_registerError);
    // Both password fields are included because editing either one can settle a mismatch. Text set
    // by the prefill also comes through here, but with false it cannot put a mark on a field the
    // user has not submitted.
    for (QLineEdit *field : {m_businessName, m_fullName, m_registerEmail, m_password, m_confirmPassword})
        connect(field, &QLineEdit::textChanged, this, [this]() { checkRegistrationForm(false); });

    layout->addSpacing(4);
    auto *create = makeMainButton(QStringLiteral("  Create Business Account"), QStringLiteral("AccentBtn"),
                                  0xF058, wrap);
    connect(create, &QPushButton::clicked, this, &AuthWindow::onRegisterClicked);
    layout->addWidget(create);

    auto *enterCode =
        makeLink(QStringLiteral("Already received a 6-digit verification code? Enter Code"),
                 QStringLiteral("QPushButton { color: #059669; font-size: 12px; font-weight: 700; "
                                "border: none; background: transparent; padding: 0; }"
                                "QPushButton:hover { color: #047857; text-decoration: underline; }"),
                 wrap);
    // Lets someone who closed the verification dialog come back to it without registering a second
    // time.
    connect(enterCode, &QPushButton::clicked, this, &AuthWindow::resumeEmailVerification);
    layout->addWidget(enterCode, 0, Qt::AlignHCenter);
    layout->addStretch();
    // Called once the form has its layout, which QScrollArea expects. The scroll area takes
    // ownership of the form.
    scroll->setWidget(wrap);
    return scroll;
}

// Moves the bar and the pages together. The bar's signals are blocked because its handler would
// start a fade, even when `animated` is false. That handler also clears the status, so it is done
// here instead.
void AuthWindow::showRegistrationPage(bool animated)
{
    m_modeBar->blockSignals(true);
    m_modeBar->setCurrentIndex(1);
    m_modeBar->blockSignals(false);
    m_status->clear();
    if (animated)
        m_pages->fadeToIndex(1);
    else
        m_pages->setCurrentIndex(1);
}

// Busy disables both pages, so a second request cannot be started from them while one is running.
// Each path that sets it must end in a call with false or in closing the window. Calling it with
// false and an empty text just enables the pages and clears the line. The mode bar lies outside
// the pages and stays usable.
void AuthWindow::setStatus(bool busy, const QString &text)
{
    m_pages->setEnabled(!busy);
    m_status->setStyleSheet(busy ? QStringLiteral("color: #4F46E5; font-size: 12.5px; font-weight: 600;")
                                 : QStringLiteral("color: #EF4444; font-size: 12.5px; font-weight: 600;"));
    m_status->setText(text);
}

// The role has no effect: the answer is the same message for all of them, and no session starts.
void AuthWindow::onDemoRoleClicked(QString role)
{
    Q_UNUSED(role);
    setStatus(false,
              QStringLiteral("Demo mode is disabled for commercial accounts. Click 'Create Business' above "
                             "to set up your business."));
}

// Fills in what the vault knows when its address has not been verified yet, and opens the
// registration page. With no usable address, a demo address or a verified one, the window stays as
// it was built. The vault must not be null, which the constructor checks.
void AuthWindow::prefillUnfinishedRegistration()
{
    const TenantProfile business = m_vault->loadTenantProfile();
    const UserProfile user = m_vault->loadUserProfile();
    QString email = user.email.trimmed();
    if (email.isEmpty()) email = business.email.trimmed();
    // An empty address fails the '@' test as well, so a new vault stops here. The two demo
    // patterns are matched in any letter case.
    if (!email.contains(QLatin1Char('@')) || email.startsWith(QLatin1String("demo."), Qt::CaseInsensitive) ||
        email.endsWith(QLatin1String(kDemoEmailSuffix), Qt::CaseInsensitive))
        return;
    // The name uses the lower-cased address, as onRegisterClicked() does when it writes the flag;
    // other casing would miss it and treat a verified owner as unfinished. No flag counts as
    // unverified.
    const QString verified = m_vault->readSecureValue(QStringLiteral("email_verified:") + email.toLower(),
                                                      QStringLiteral("false"));
    if (verified == QLatin1String("true")) return;

    // The address goes to both pages, so the user can either complete the registration or switch
    // to signing in without typing it again.
    m_identifier->setText(email);
    m_registerEmail->setText(email);
    // Blank values are skipped, which leaves the field's placeholder in view.
    if (!business.name.trimmed().isEmpty()) m_businessName->setText(business.name.trimmed());
    if (!user.name.trimmed().isEmpty()) m_fullName->setText(user.name.trimmed());
    if (!business.phone.trimmed().isEmpty()) m_phone->setText(business.phone.trimmed());
    selectByData(m_businessType, business.business_type);
    // The country must come before the currency: selecting it fires the handler that sets that
    // country's currency, and the stored currency then replaces it. The other way round, a
    // business that keeps its books in a foreign currency would lose that choice.
    selectByData(m_country, business.country_code);
    selectByText(m_currency, business.base_currency);
    // Called from the constructor, before the window is on screen, so there is nothing to fade
    // from.
    showRegistrationPage(false);
}

} // namespace solvanta
