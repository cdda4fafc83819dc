// The card studio: one team member's ID card, event badge or business card,
// previewed live, reissued or revoked, and exported or printed. Only Full
// Access on "staff.cards" changes, exports or prints a card; the card that
// leaves the studio is always the card stored in the vault.
#pragma once

#include "services/cards/CredentialPainter.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace solvanta {

class FlowQuestions;
class SegmentedBar;
class VaultDatabase;

enum PreviewFaces : int { BothFaces = 0, FrontOnly = 1, BackOnly = 2 };

// The studio's live preview: paints only from the artwork it was last given.
class CardPreviewCanvas : public QWidget {
    Q_OBJECT
public:
    explicit CardPreviewCanvas(QWidget *parent = nullptr);
    void setCard(const CredentialArtwork &art, int faces);
    const CredentialArtwork &card() const { return m_art; }
    int faces() const { return m_faces; }
    // Where each face is painted for the current size (front, back; empty when not shown).
    QRectF faceRect(bool back) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CredentialArtwork m_art;
    int m_faces = BothFaces;
};

class CredentialStudioDialog : public QDialog {
    Q_OBJECT
public:
    CredentialStudioDialog(VaultDatabase *vault, const StaffMember &member, int initialKind, QWidget *parent = nullptr);

    // Where the reissue question goes; the real dialog unless a test answers it.
    void setQuestions(FlowQuestions *questions) { m_questions = questions; }
    // Picks the folder of the PNG export; the platform's folder dialog unless replaced.
    using FolderChooser = std::function<QString(QWidget *parent, const QString &caption)>;
    void setFolderChooser(FolderChooser chooser) { m_folderChooser = std::move(chooser); }

    // --- for the tests and the bench ---
    const StaffMember &currentMember() const { return m_member; }
    const std::vector<StaffMember> &staffList() const { return m_staff; }
    const CredentialCardOptions &options() const { return m_options; }
    const QString &verifyLink() const { return m_art.sealed.url; }
    SegmentedBar *kindBar() const { return m_kindBar; }
    SegmentedBar *faceBar() const { return m_faceBar; }
    QComboBox *staffPicker() const { return m_staffPicker; }
    QComboBox *designPicker() const { return m_designPicker; }
    QComboBox *tierPicker() const { return m_tierPicker; }
    QComboBox *qrActionPicker() const { return m_qrAction; }
    QLineEdit *eventNameEdit() const { return m_eventName; }
    QLineEdit *websiteEdit() const { return m_website; }
    QWidget *eventGroup() const { return m_eventGroup; }
    QWidget *businessGroup() const { return m_businessGroup; }
    QLabel *serialLabel() const { return m_serialLabel; }
    QLabel *sealLabel() const { return m_sealLabel; }
    QLabel *statusCaption() const { return m_statusCaption; }
    QPushButton *photoButton() const { return m_photoButton; }
    QPushButton *reissueButton() const { return m_reissueButton; }
    QPushButton *revokeButton() const { return m_revokeButton; }
    QPushButton *button(const QString &text) const;
    CardPreviewCanvas *preview() const { return m_canvas; }

private slots:
    void syncOptionsFromUi();
    void onStaffSelectionChanged(int row);
    void uploadOrChangePhoto();
    void reissueNewCardVersion();
    void toggleRevokeCard();
    void exportA4Pdf();
    void exportExactPdf();
    void exportHighResPngs();
    void printA4Sheet();
    void printDirectCard();

private:
    void buildUi(int initialKind);
    QPushButton *makeButton(const QString &text, int glyph, const QString &color, int size,
                            const QString &objectName = QString());
    int accessLevel() const;
    // Full Access now, else the "View-only access" warning.
    bool mayWrite();
    // Saves `changed` as the current member; on failure the shown member
    // stays as it was and a warning says so.
    bool writeBack(const StaffMember &changed);
    // Saves a serial or dates drawn in memory before the card leaves the studio.
    bool storeBeforeOutput();
    CredentialArtwork outputArtwork();
    void updatePhotoButton();
    FlowQuestions &questions() const;

    VaultDatabase *m_vault = nullptr;
    FlowQuestions *m_questions = nullptr;
    FolderChooser m_folderChooser;
    StaffMember m_member;
    std::vector<StaffMember> m_staff;
    CredentialCardOptions m_options;
    int m_faces = BothFaces;
    CredentialArtwork m_art;

    SegmentedBar *m_kindBar = nullptr;
    SegmentedBar *m_faceBar = nullptr;
    QComboBox *m_staffPicker = nullptr;
    QComboBox *m_designPicker = nullptr;
    QPushButton *m_photoButton = nullptr;
    QWidget *m_eventGroup = nullptr;
    QLineEdit *m_eventName = nullptr;
    QLineEdit *m_eventVenue = nullptr;
    QComboBox *m_tierPicker = nullptr;
    QWidget *m_businessGroup = nullptr;
    QLineEdit *m_website = nullptr;
    QLineEdit *m_tagline = nullptr;
    QComboBox *m_qrAction = nullptr;
    QCheckBox *m_eightUp = nullptr;
    QLabel *m_serialLabel = nullptr;
    QLabel *m_sealLabel = nullptr;
    QLabel *m_statusCaption = nullptr;
    QPushButton *m_reissueButton = nullptr;
    QPushButton *m_revokeButton = nullptr;
    CardPreviewCanvas *m_canvas = nullptr;
};

} // namespace solvanta
