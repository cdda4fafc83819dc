// The staff page: the team directory and its cards, shifts, tasks, payroll and
// the access roles, each a segment over a model of the data layer's rows, under
// four KPI cards. The page hosts the staff dialogs (members, roles, cash counts,
// salaries, remittances, advances, claims, quotas, welfare). It reloads only
// the tables whose change stamp moved, and a hidden page waits to be shown.
#pragma once

#include "data/staff/StaffBoard.h"
#include "records/StaffActivity.h"
#include "records/StaffRecords.h"
#include "records/access/Permissions.h"
#include "records/access/StaffRole.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QTimer;

namespace solvanta {

class EmptyStateWidget;
class FlowQuestions;
class KpiCardFrame;
class PermissionMatrixModel;
class StaffRowButtonsDelegate;
class SegmentedBar;
class SmoothStackedWidget;
class StaffCellModel;
class TableViewStack;
class VaultDatabase;
class WhenShown;

class StaffPage : public QWidget {
    Q_OBJECT
public:
    enum Segment { Directory, Cards, Shifts, Tasks, Payroll, Roles, SegmentCount };
    // Shifts are read this many at a time, newest first.
    static constexpr int kShiftPage = 500;

    explicit StaffPage(VaultDatabase *vault, QWidget *parent = nullptr);
    ~StaffPage() override;

    // Where the page's questions and dialogs go; the real dialogs unless a
    // test answers them.
    void setQuestions(FlowQuestions *questions);

    // --- what the page's buttons and rows run ---
    void openTeamMemberDialog(const StaffMember *member);
    void onClockInClicked();
    void onClockOutClicked(const AttendanceRecord &record);
    void openAssignTaskDialog();
    void onMarkDoneClicked(const StaffTask &task);
    void createDepartment();
    void openShiftCashCountDialog();
    void openSalesQuotasDialog();
    void openChamaPassbookDialog();
    void openSalaryPaymentDialog();
    void openStatutoryRemittanceDialog();
    void openSalaryAdvancesDialog();
    void openStaffExpenseClaimsDialog();
    void exportPayslipPdf(const PayrollPayment &payment);
    void exportP9TaxCardPdf(const QString &memberId, const QString &memberName, const QString &year,
                            const QString &currency, QWidget *parent);
    void loadMoreShifts();
    // The card studio on a copy of the member, and the card verifier; both modal.
    void openCredentialStudio(const StaffMember &member, int kind);
    void openCredentialVerifier();
    // Every team member's card of the kind on A4 sheets, in one PDF.
    void exportTeamPrintSheet(int kind);

    // --- the roles editor ---
    void reloadRoles(const QString &selectId);
    void selectRole(int row);
    void onNewRoleClicked();
    void onDuplicateRoleClicked();
    void onDeleteRoleClicked();
    void onSaveRolePermissionsClicked();
    void onAllViewOnlyClicked();
    void onUnlockAllClicked();
    void previewAsRole(int index);

    // --- for the tests and the bench ---
    // A segment's widgets are built when it is first shown; asking for them
    // builds them now.
    SegmentedBar *segmentBar() const { return built().m_bar; }
    QTableView *table(Segment segment) const { return segmentBuilt(segment).m_tables[segment]; }
    StaffCellModel *model(Segment segment) const { return segmentBuilt(segment).m_models[segment]; }
    StaffRowButtonsDelegate *buttons(Segment segment) const
    {
        return segmentBuilt(segment).m_buttonDelegates[segment];
    }
    PermissionMatrixModel *matrix() const { return segmentBuilt(Roles).m_matrix; }
    QTableView *matrixView() const { return segmentBuilt(Roles).m_matrixView; }
    QLabel *kpiValue(int card) const { return built().m_kpiValues[card]; }
    QWidget *kpiCard(int card) const;
    QComboBox *previewBox() const { return segmentBuilt(Roles).m_previewBox; }
    QListWidget *roleList() const { return segmentBuilt(Roles).m_roleList; }
    QLineEdit *roleNameEdit() const { return segmentBuilt(Roles).m_roleName; }
    QPushButton *headerButton(int which) const { return built().m_headerButtons[which]; }
    QPushButton *verifyQrButton() const { return built().m_verifyQrButton; }
    QPushButton *findButton(const QString &text) const;
    const std::vector<AttendanceRecord> &shifts() const { return m_shifts; }
    const std::vector<StaffMember> &members() const { return m_members; }
    const StaffRole &selectedRole() const { return segmentBuilt(Roles).m_selectedRole; }
    int refreshCount() const { return m_refreshCount; }

signals:
    void openNumberingSettingsRequested();

public slots:
    void refresh();
    void applyPermissions();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildPage();
    // One segment's widgets, in its holder under the segment stack.
    void buildSegment(int segment);
    // Sends the tables of a segment just shown for the first time their size.
    void tellViewsTheirSize(int segment);
    // What the operator's rights enable and show in a built segment.
    void applySegmentRights(int segment, const PermissionMap &map);
    QWidget *buildDataSegment(Segment segment, const QString &caption, const char *captionName,
                              const QList<QPushButton *> &buttons, const QStringList &headers, int rowHeight);
    QWidget *buildRolesSegment();
    QPushButton *makeButton(const QString &text, int glyph, const QString &color, int size,
                            const QString &objectName = QString());
    // The refresh over rights just read.
    void refreshWith(const PermissionMap &rights);
    void fillShownSegment();
    void fillMembers(int segment); // Directory or Cards
    void fillShifts();
    void fillTasks();
    void fillPayroll();
    void fillCounts();
    // "Show Older Shifts" while the table holds fewer shifts than were counted.
    void showOlderShiftsButton();
    void renderPermissionMatrix();
    // Shows the selected role's rights in the matrix once it is owed them,
    // the matrix joining its view the first time.
    void fillMatrix();
    void attachMatrix();
    void onRowButton(Segment segment, const QModelIndex &index, int button);
    // The operator's level of a key now, as the page's gates read it.
    int level(const QString &key) const;
    // The level of a key in the rights the page shows (read when it last
    // refreshed or its rights changed): what its rows and buttons offer.
    int shownLevel(const QString &key) const { return permissionLevel(m_rights, key); }
    // True when the operator holds Full Access on `key` now; otherwise the
    // warning toast is shown. Every writing action asks this when it runs.
    bool mayWrite(const QString &key);
    FlowQuestions &questions() const;
    QString tenantId() const;
    QString baseCurrency() const;
    bool rolesEditable() const;
    // The page with its widgets: built now if it has not been shown yet.
    const StaffPage &built() const;
    // The page with the segment's widgets: built now if it has not been shown yet.
    const StaffPage &segmentBuilt(int segment) const;

    VaultDatabase *m_vault = nullptr;
    FlowQuestions *m_questions = nullptr;
    WhenShown *m_widgets = nullptr; // the page's widgets, built when it is first shown

    KpiCardFrame *m_kpiCards[4] = {};
    QLabel *m_kpiValues[4] = {};
    // "  + Dept", "  Advances && Loans", "  Team Member"
    QPushButton *m_headerButtons[3] = {};
    QPushButton *m_verifyQrButton = nullptr; // "  Verify QR"
    SegmentedBar *m_bar = nullptr;
    SmoothStackedWidget *m_stack = nullptr;
    // Each segment's place in the stack, and its widgets, built when it is first shown.
    QWidget *m_segmentHolders[SegmentCount] = {};
    WhenShown *m_segmentWidgets[SegmentCount] = {};
    int m_firstShown = -1; // the segment being shown for the first time
    // Builds the next segment not built yet, after the page was first shown.
    QTimer *m_laterSegments = nullptr;
    static constexpr int kLaterSegmentMs = 300;
    QTableView *m_tables[SegmentCount] = {};
    StaffCellModel *m_models[SegmentCount] = {};
    StaffRowButtonsDelegate *m_buttonDelegates[SegmentCount] = {};
    TableViewStack *m_viewStacks[SegmentCount] = {};
    QPushButton *m_loadMoreShifts = nullptr;

    // What the tables show, kept so a row's button acts on its own record.
    std::vector<StaffMember> m_members;
    std::vector<AttendanceRecord> m_shifts;
    std::vector<StaffTask> m_tasks;
    std::vector<PayrollPayment> m_payroll;
    int m_shiftLimit = kShiftPage;
    int m_attendances = 0; // every shift, as last counted

    // The roles editor.
    std::vector<StaffRole> m_roles;
    StaffRole m_selectedRole;
    QListWidget *m_roleList = nullptr;
    QLineEdit *m_roleName = nullptr;
    QLineEdit *m_roleDescription = nullptr;
    QComboBox *m_previewBox = nullptr;
    QPushButton *m_newRole = nullptr;
    QPushButton *m_copyRole = nullptr;
    QPushButton *m_deleteRole = nullptr;
    QPushButton *m_saveRole = nullptr;
    QPushButton *m_allViewOnly = nullptr;
    QPushButton *m_unlockAll = nullptr;
    PermissionMatrixModel *m_matrix = nullptr;
    bool m_matrixOwed = false; // the selected role's rights wait for the roles segment
    QTableView *m_matrixView = nullptr;

    // Change stamps of what each table showed, and the levels it was built for.
    StaffBoardStamps m_shown;
    bool m_everFilled = false;
    // Tables whose rows moved since they were filled, filled when shown.
    bool m_dirty[SegmentCount] = {};
    bool m_stale = false;
    QString m_permissionsShown;
    PermissionMap m_rights; // the rights the page shows
    int m_refreshCount = 0;
};

} // namespace solvanta
