// The global style sheet of both themes. Every @NAME@ is replaced with the
// value of the theme being applied; colours written out literally are the
// same in both themes.

namespace solvanta {

// Hands out the theme style sheet as one constant text with its @NAME@ markers still in place, so
// the caller has to substitute them before Qt parses the result. The pointer refers to a string
// literal: it stays valid for the whole run, is never null, and must be neither freed nor written
// to. Both @ signs belong to a marker, which keeps names with a shared beginning apart: replacing
// @BORDER@ leaves @BORDER_STRONG@ and @BORDER_SOFT@ untouched. A new marker needs a value in each
// theme, or it stays in the text as invalid style syntax.
const char *globalStyleSheetTemplate()
{
    // The raw literal lets quotes such as [sd_invalid="true"] stand unescaped and ends at the
    // first )QSS", so notes inside it must be style sheet comments. Between equally specific rules
    // the later wins: a pressed PrimaryBtn is usually hovered too, so :pressed must follow :hover
    // to show #1E3A8A. More specific rules win wherever they stand: the sidebar's GhostIconBtn
    // rule has two ids and outranks the general :hover rule with one, hence its own :hover rule.
    // After sd_invalid changes on a field already shown, its style must be re-polished before the
    // red border appears or goes.
    return R"QSS(
/* Base surfaces */
QMainWindow { background: @CANVAS_BG@; color: @TEXT_MAIN@; font-size: 13px; }
QDialog, QMessageBox { background: @DIALOG_BG@; color: @TEXT_MAIN@; font-size: 13px; }
QWidget { color: @TEXT_MAIN@; }
QToolTip { background-color: #0F172A; color: #FFFFFF; border: 1px solid #334155; border-radius: 0px; padding: 6px 10px; font-size: 12px; font-weight: 600; }

/* Embedded module pages and transparent wrappers */
QDialog#EmbeddedModuleCanvas { background: transparent; border: none; }
QWidget#TransparentWrap { background: transparent; border: none; }
QScrollArea#SettingsScroll { background: transparent; border: none; }
QWidget#SettingsScrollInner { background: transparent; border: none; }

/* Cards and panels */
QFrame#ReportToolbar { background: @SUBTLE_BG@; border: none; border-bottom: 1.5px solid @BORDER@; }
QFrame#Card { background: @SURFACE_BG@; border: 1.5px solid @BORDER@; border-radius: 14px; }
QFrame#KpiCard { background: @SURFACE_BG@; border: 1.5px solid @BORDER@; border-bottom: 2.5px solid @BORDER_STRONG@; border-radius: 14px; }
QFrame#KpiCard:hover { border: 1.5px solid @PRIMARY_BG@; }
QFrame#SubtlePanel { background: @SUBTLE_BG@; border: 1px solid @BORDER@; border-radius: 12px; }
QFrame#ModalCard { background: @SURFACE_BG@; border: 1.5px solid @BORDER_STRONG@; border-radius: 18px; }

/* Sidebar */
QFrame#Sidebar { background: @SIDEBAR_BG@; border: none; border-right: 1.5px solid @SIDEBAR_BORDER@; }
QFrame#Sidebar QFrame#WorkspacePill { background: @SIDEBAR_CARD_BG@; border: 1.5px solid @SIDEBAR_CARD_BORDER@; border-radius: 12px; }
QFrame#Sidebar QFrame#UserDock { background: @SIDEBAR_CARD_BG@; border: 1.5px solid @SIDEBAR_CARD_BORDER@; border-radius: 12px; }
QFrame#Sidebar QLabel#WorkspaceTitle { color: @SIDEBAR_TITLE_FG@; font-size: 13.5px; font-weight: 800; background: transparent; }
QFrame#Sidebar QLabel#WorkspaceRole { color: @SIDEBAR_ROLE_FG@; font-size: 11.5px; font-weight: 700; background: transparent; }
QFrame#Sidebar QLabel#UserDockName { color: @SIDEBAR_TITLE_FG@; font-size: 12.5px; font-weight: 700; background: transparent; }
QFrame#Sidebar QLabel#Caption { color: @SIDEBAR_MUTED_FG@; font-size: 11.5px; font-weight: 600; background: transparent; }
QFrame#Sidebar QLabel#NavGroupLabel { color: @SIDEBAR_GROUP_FG@; font-size: 10.5px; font-weight: 800; letter-spacing: 0.9px; background: transparent; }

/* Icon buttons */
QPushButton#GhostIconBtn { background: transparent; border: 1px solid transparent; border-radius: 9px; padding: 6px; }
QPushButton#GhostIconBtn:hover { background: @HOVER_BG@; border: 1px solid @BORDER@; }
QFrame#Sidebar QPushButton#GhostIconBtn { background: @SIDEBAR_BTN_BG@; border: 1px solid @SIDEBAR_CARD_BORDER@; }
QFrame#Sidebar QPushButton#GhostIconBtn:hover { background: @HOVER_BG@; border: 1px solid @PRIMARY_BG@; }
QFrame#TopBar QPushButton#GhostIconBtn { padding: 4px; border-radius: 8px; }

/* Top bar */
QFrame#TopBar { background: @SURFACE_BG@; border: none; border-bottom: 1.5px solid @BORDER@; }
QFrame#TopBar QPushButton { padding: 6px 10px; font-size: 12px; border-radius: 8px; }

/* Typography */
QLabel#PageTitle { font-size: 21px; font-weight: 800; color: @TEXT_MAIN@; }
QLabel#SectionTitle { font-size: 15px; font-weight: 800; color: @TEXT_MAIN@; }
QLabel#Eyebrow { font-size: 11px; font-weight: 800; letter-spacing: 0.6px; color: @TEXT_MUTED@; }
QLabel#KpiValue { font-size: 22px; font-weight: 800; color: @TEXT_MAIN@; }
QLabel#Muted { color: @TEXT_MUTED@; font-size: 12.5px; font-weight: 600; }
QLabel#Caption { color: @TEXT_MUTED@; font-size: 12.5px; font-weight: 600; }
QLabel#DeskFieldCaption { color: @TEXT_MUTED@; font-size: 11.5px; font-weight: 600; background: transparent; }

/* Strips and banners */
QLabel#ModuleMenuStrip { font-size: 11px; font-weight: 700; color: @MOD_STRIP_FG@; background: @MOD_STRIP_BG@; border: 1px solid @MOD_STRIP_BORDER@; border-radius: 7px; padding: 6px 9px; }
QLabel#ModuleCoreStrip { font-size: 11px; font-weight: 700; color: @CORE_STRIP_FG@; background: @CORE_STRIP_BG@; border: 1px solid @CORE_STRIP_BORDER@; border-radius: 7px; padding: 6px 9px; }
QLabel#SuccessBanner { font-size: 12px; font-weight: 600; color: @SUCCESS_FG@; background: @SUCCESS_BG@; border: 1px solid @SUCCESS_BORDER@; border-radius: 10px; padding: 10px; }
QLabel#DangerTitle { font-size: 13px; font-weight: 800; color: @DANGER_FG@; background: transparent; border: none; }
QLabel#DangerBanner { font-size: 12px; font-weight: 600; color: @DANGER_FG@; background: @DANGER_SOFT@; border: 1px solid @DANGER_BORDER@; border-radius: 8px; padding: 8px 10px; }

/* Inputs */
QLineEdit, QComboBox, QDoubleSpinBox, QSpinBox, QDateEdit, QTextEdit, QPlainTextEdit { background: @INPUT_BG@; color: @TEXT_MAIN@; border: 1.5px solid @BORDER_STRONG@; border-radius: 9px; padding: 7px 12px; min-height: 22px; font-size: 13px; font-weight: 600; selection-background-color: @PRIMARY_BG@; selection-color: #FFFFFF; }
QLineEdit:hover, QComboBox:hover, QDoubleSpinBox:hover, QSpinBox:hover, QDateEdit:hover { border: 1.5px solid @PRIMARY_BG@; }
QLineEdit:focus, QComboBox:focus, QDoubleSpinBox:focus, QSpinBox:focus, QDateEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 2px solid @PRIMARY_BG@; }
QLineEdit:disabled, QComboBox:disabled, QDoubleSpinBox:disabled, QSpinBox:disabled, QDateEdit:disabled { background: @SUBTLE_BG@; color: @TEXT_MUTED@; border: 1px solid @BORDER@; }
QLineEdit[sd_invalid="true"], QLineEdit[sd_invalid="true"]:focus { border: 2px solid #EF4444; }
QComboBox { padding-right: 32px; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: 28px; border: none; border-left: 1px solid @BORDER@; background: transparent; }
QComboBox::down-arrow { image: url(@COMBO_ARROW_URL@); width: 12px; height: 12px; }
QSpinBox::up-button, QSpinBox::down-button, QDoubleSpinBox::up-button, QDoubleSpinBox::down-button { border: none; background: transparent; width: 20px; }

/* Popups */
QComboBox QAbstractItemView, QComboBoxPrivateContainer { background: @POPUP_BG@; color: @TEXT_MAIN@; border: 1.5px solid @BORDER_STRONG@; border-radius: 0px; padding: 3px; outline: none; selection-background-color: @PRIMARY_BG@; selection-color: #FFFFFF; }
QComboBox QAbstractItemView::item { padding: 8px 12px; min-height: 26px; font-weight: 600; }
QComboBox QAbstractItemView::item:hover, QComboBox QAbstractItemView::item:selected { background: @PRIMARY_BG@; color: #FFFFFF; font-weight: 700; }

/* Buttons */
QPushButton { background: @BTN_BG@; color: @TEXT_MAIN@; border: 1.5px solid @BORDER_STRONG@; border-radius: 9px; padding: 8px 15px; font-size: 13px; font-weight: 700; }
QPushButton:hover { background: @HOVER_BG@; border-color: @PRIMARY_BG@; color: @HOVER_FG@; }
QPushButton:pressed { background: @SUBTLE_BG@; }
QPushButton:disabled { background: @SUBTLE_BG@; color: @DISABLED_FG@; border: 1px solid @BORDER@; }
QPushButton#PrimaryBtn { background: @PRIMARY_BG@; color: #FFFFFF; border: 1.5px solid @PRIMARY_BORDER@; font-weight: 800; }
QPushButton#PrimaryBtn:hover { background: @PRIMARY_HOVER@; border-color: @PRIMARY_HOVER@; color: #FFFFFF; }
QPushButton#PrimaryBtn:pressed { background: #1E3A8A; color: #FFFFFF; }
QPushButton#PrimaryBtn:disabled { background: @DISABLED_BTN_BG@; color: @DISABLED_FG@; border: 1.5px solid @BORDER@; }
QPushButton#AccentBtn { background: #059669; color: #FFFFFF; border: 1.5px solid #047857; font-weight: 800; }
QPushButton#AccentBtn:hover { background: #047857; border-color: #065F46; }
QPushButton#AccentBtn:disabled { background: @DISABLED_BTN_BG@; color: @DISABLED_FG@; border: 1.5px solid @BORDER@; }
QFrame#TopBar QPushButton#AccentBtn { padding: 6px 12px; font-size: 12px; }
QPushButton#DangerBtn { background: @DANGER_SOFT@; color: @DANGER_FG@; border: 1.5px solid @DANGER_BORDER@; font-weight: 700; }
QPushButton#DangerBtn:hover { background: #DC2626; color: #FFFFFF; border-color: #B91C1C; }
QPushButton#TableActionBtn { background: @BTN_BG@; color: @TEXT_MAIN@; border: 1.5px solid @BORDER_STRONG@; border-radius: 8px; padding: 5px 11px; font-size: 12px; font-weight: 700; }
QPushButton#TableActionBtn:hover { background: @PRIMARY_BG@; color: #FFFFFF; border-color: @PRIMARY_BORDER@; }
QPushButton#PayChipBtn { background: @BTN_BG@; color: @TEXT_MAIN@; border: 1.5px solid @BORDER_STRONG@; border-radius: 10px; padding: 6px 10px; font-size: 12.5px; font-weight: 700; }
QPushButton#PayChipBtn:hover { background: @HOVER_BG@; border-color: @PRIMARY_BG@; }
QPushButton#PayChipBtn:checked { background: @PRIMARY_BG@; color: #FFFFFF; border: 2px solid @PRIMARY_BORDER@; font-weight: 800; }
QPushButton#ContactRowBtn { background: @SUBTLE_BG@; color: @TEXT_MAIN@; border: 1.5px solid @BORDER@; border-radius: 12px; padding: 10px 14px; text-align: left; font-size: 13px; font-weight: 700; }
QPushButton#ContactRowBtn:hover { background: @HOVER_BG@; border-color: @PRIMARY_BG@; }

/* Tables */
QTableWidget, QTableView { background: @SURFACE_BG@; alternate-background-color: @TABLE_ALT_BG@; color: @TEXT_MAIN@; border: 1.5px solid @BORDER@; border-radius: 11px; outline: none; selection-background-color: @TABLE_SEL_BG@; selection-color: @TABLE_SEL_FG@; }
QTableWidget::item, QTableView::item { padding: 8px 14px; border-bottom: 1px solid @BORDER_SOFT@; }
QTableWidget::item:hover, QTableView::item:hover { background: @HOVER_BG@; }
QTableWidget::item:selected, QTableView::item:selected { background: @TABLE_SEL_BG@; color: @TABLE_SEL_FG@; font-weight: 700; }
QHeaderView { background: transparent; }
QHeaderView::section { background: @TABLE_HDR_BG@; color: @TABLE_HDR_FG@; font-weight: 800; font-size: 11.5px; letter-spacing: 0.45px; text-transform: uppercase; padding: 10px 14px; border: none; border-bottom: 1.5px solid @BORDER_STRONG@; }

/* Scrolling */
QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { width: 10px; margin: 2px; background: transparent; }
QScrollBar:horizontal { height: 10px; margin: 2px; background: transparent; }
QScrollBar::handle:vertical, QScrollBar::handle:horizontal { background: @SCROLL_THUMB@; border-radius: 5px; }
QScrollBar::handle:vertical { min-height: 30px; }
QScrollBar::handle:horizontal { min-width: 30px; }
QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover { background: @SCROLL_HOVER@; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: transparent; }
QScrollBar::add-page, QScrollBar::sub-page { width: 0px; height: 0px; background: transparent; }

/* Menus */
QMenuBar { background: @SURFACE_BG@; color: @TEXT_MAIN@; border-bottom: 1px solid @BORDER@; padding: 2px 8px; spacing: 2px; font-size: 12.5px; font-weight: 600; }
QMenuBar::item { background: transparent; padding: 5px 11px; border-radius: 6px; }
QMenuBar::item:selected, QMenuBar::item:pressed { background: @PRIMARY_BG@; color: #FFFFFF; }
QMenu { background: @POPUP_BG@; border: 1.5px solid @BORDER_STRONG@; border-radius: 8px; padding: 5px; }
QMenu::item { background: transparent; padding: 7px 24px 7px 12px; border-radius: 5px; font-weight: 600; }
QMenu::item:selected { background: @PRIMARY_BG@; color: #FFFFFF; font-weight: 700; }
QMenu::item:disabled { color: @TEXT_MUTED@; }
QMenu::separator { height: 1px; background: @BORDER@; margin: 5px 8px; }

/* Calendar popups */
QCalendarWidget QWidget { background: @POPUP_BG@; color: @TEXT_MAIN@; alternate-background-color: @SUBTLE_BG@; }
QCalendarWidget QToolButton { background: @SUBTLE_BG@; font-weight: 700; border: 1px solid @BORDER@; border-radius: 6px; padding: 4px 8px; }
QCalendarWidget QAbstractItemView:enabled { background: @POPUP_BG@; selection-background-color: @PRIMARY_BG@; selection-color: #FFFFFF; }
)QSS";
}

} // namespace solvanta
