// The industry hub: every industry desk this program has, as cards filtered by
// sector, chips and search, with pins for daily use, switches that put a
// module in the main window's sidebar, and a quick launcher.
#pragma once

#include "pages/hub/IndustryModules.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace solvanta {

class HubCard;
class VaultDatabase;
class WhenShown;

class IndustryHubPage : public QWidget {
    Q_OBJECT
public:
    // What opens a module's desk, by module key: empty while the desk is not
    // built or its page is not there. A module without one is not listed.
    using LauncherLookup = std::function<std::function<void()>(const QString &moduleKey)>;

    IndustryHubPage(VaultDatabase *vault, LauncherLookup launcherFor, QWidget *parent = nullptr);
    ~IndustryHubPage() override;

    // The modules listed now: a built desk, and the operator may see its page.
    const std::vector<IndustryModule> &modules() const { return m_modules; }
    // The listed modules switched on for the sidebar, in stored order.
    std::vector<IndustryModule> activeHubModules() const;
    void launchModule(const IndustryModule &module);
    bool launchModuleByKey(const QString &key);
    bool isModuleActive(const QString &key) const;
    void openQuickLauncher(QWidget *parent);
    void focusSearch();

    // The stored selections of the business.
    QString storedSectorProfile() const;
    QStringList activeModuleKeys() const;
    QStringList pinnedModuleKeys() const;
    static QStringList defaultPinnedModuleKeys();
    // Whether the operator may change the business-wide pins and switches.
    bool canManageModules() const;

    // What tests and the window look at.
    QLineEdit *searchBox() const { return m_search; }
    QComboBox *sectorBox() const { return m_sectorCombo; }
    QLabel *statusLabel() const;
    QLabel *countBadge() const;
    QPushButton *showAllButton() const;
    QWidget *pinnedStrip() const;
    QWidget *chipStrip() const;
    QWidget *gridContainer() const;
    int gridColumnCount() const;
    int gridRebuilds() const;
    QString currentFilter() const;

public slots:
    void refresh();
    void applyPermissions();

signals:
    // A module is to be opened: the receiver hosts it, view-only below Full
    // Access on its page. The page runs the launcher itself only when nothing
    // is connected.
    void moduleLaunchRequested(const QString &key, const QString &title, const std::function<void()> &launcher,
                               bool viewOnly);
    void activeHubModulesChanged();
    // The modules listed were counted again (desks not built are not listed).
    void listedModulesCounted(int count);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void registerAllModules();
    // The sector, chips, pinned strip and cards for the list as it is now.
    void layOutModules();
    // The page with its chips, pins and cards laid out: now, if it has not
    // been shown since the list changed.
    const IndustryHubPage &laidOut() const;
    void applySectorProfile(const QString &sector);
    void setModuleActive(const QString &key, bool on, HubCard *card);
    void togglePinned(const QString &key);
    void rebuildFilterChips();
    void addFilterChip(const QString &label, const QString &filterKey);
    void rebuildPinnedStrip();
    void rebuildModuleGrid();
    void fillCards(int from, int to);
    // The rest of the last rebuild's cards: on a later turn, or now.
    void fillLater();
    void fillRemainingCards();
    // How many cards the grid's view shows at the column count, with a row to spare.
    int cardsInView() const;
    // What the chips, pins and cards were laid out from.
    QString layoutStamp() const;
    void placeCards(int shown);
    int columnsForWidth() const;
    int level(const QString &key) const;
    bool writeKeyList(const char *prefix, const QStringList &keys);
    QString modulesText() const;
    void retitle();

    VaultDatabase *m_vault = nullptr;
    LauncherLookup m_launcherFor;
    WhenShown *m_layout = nullptr; // the chips, pins and cards, laid out when the page is shown
    std::vector<IndustryModule> m_modules;
    QString m_filter = QStringLiteral("All");
    bool m_showAllFlag = false;
    int m_columns = 3;
    int m_placedColumns = 0;
    int m_gridRebuilds = 0;
    int m_cardsDark = -1; // the theme the grid's card style was made for
    int m_chipsDark = -1;
    std::vector<QPushButton *> m_chips;

    QLineEdit *m_search = nullptr;
    QComboBox *m_sectorCombo = nullptr;
    QLabel *m_countBadge = nullptr;
    QPushButton *m_quickLaunch = nullptr;
    QHBoxLayout *m_pinnedLayout = nullptr;
    QHBoxLayout *m_chipLayout = nullptr;
    QScrollArea *m_gridScroll = nullptr;
    QWidget *m_gridContainer = nullptr;
    QGridLayout *m_grid = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_showAll = nullptr;
    QLabel *m_status = nullptr;
    QHash<QString, HubCard *> m_cardFor;  // a module's own card, made when first shown
    std::vector<HubCard *> m_cards;        // the cards of the last rebuild, in grid order
    std::vector<HubCard *> m_placed;       // the cards the grid holds, by place
    // What the cards of the last rebuild show, filled a screenful at a time.
    struct Fill {
        quint64 generation = 0;
        std::vector<int> matches; // places in m_modules, which a refresh lists again in the same order
        QSet<QString> pinned, active;
        bool canManage = false;
        int shown = 0;
        int filled = 0;          // the cards filled so far
        bool afterPaint = false; // the rest waits for the grid's first paint
        // Empty, under a new generation: fills still queued find nothing to do.
        void restart()
        {
            const quint64 next = generation + 1;
            *this = Fill();
            generation = next;
        }
    } m_fill;
    QString m_laidOutStamp;
};

} // namespace solvanta
