/*
 * Builds the modal information box and shows it. The constructor turns compile-time constants into
 * a bold title and a rich-text block with two links; a clicked link comes back through
 * linkActivated and goes to the desktop's URL handler. ShowInfoDialog keeps the dialog on the
 * stack, so it lives only as long as that call.
 */
#include "InfoDialog.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QUrl>

#include "VelquinVersion.h"

namespace {

// Both parts are escaped because the result is shown as rich text. The two-argument arg fills both
// places in one pass, so a "%2" inside target stays as it is.
QString Link(const QString& target, const QString& text) {
  return QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), text.toHtmlEscaped());
}

}  // namespace

TInfoDialog::TInfoDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("TaskDialog1");
  setWindowTitle("Info");
  const QString webPage = QStringLiteral(VELQUIN_WEB_PAGE_ADDRESS);
  const QString email = QStringLiteral(VELQUIN_EMAIL_ADDRESS);

  auto* icon = new QLabel(this);
  const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(iconSize));
  FTitle = new QLabel(QStringLiteral(VELQUIN_PRODUCT_NAME " " VELQUIN_PRODUCT_VERSION), this);
  FTitle->setObjectName("InfoTitle");
  FTitle->setTextFormat(Qt::PlainText);
  QFont titleFont = FTitle->font();
  titleFont.setBold(true);
  // pixelSize is -1 for a font sized in points, so the unit in use is the one scaled. Multiplying
  // first matters for integers: 13 pixels give 52 / 3 = 17.
  if (titleFont.pixelSize() > 0) titleFont.setPixelSize(titleFont.pixelSize() * 4 / 3);
  else titleFont.setPointSizeF(titleFont.pointSizeF() * 4 / 3);
  FTitle->setFont(titleFont);
  FText = new QLabel(this);
  FText->setObjectName("InfoText");
  FText->setTextFormat(Qt::RichText);
  FText->setText(Link(webPage, webPage) + "<br>" + Link("mailto:" + email, email) + "<br><br>" +
                 QStringLiteral(VELQUIN_LEGAL_COPYRIGHT).toHtmlEscaped());
  FText->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(FText, &QLabel::linkActivated, this, &TInfoDialog::TaskDialog1HyperlinkClicked);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QGridLayout(this);
  layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  layout->addWidget(FTitle, 0, 1);
  layout->addWidget(FText, 1, 1);
  layout->addWidget(buttons, 2, 0, 1, 2);
  layout->setHorizontalSpacing(12);
}

void TInfoDialog::TaskDialog1HyperlinkClicked(const QString& link) { QDesktopServices::openUrl(QUrl(link)); }

void ShowInfoDialog(QWidget* parent) {
  TInfoDialog dialog(parent);
  dialog.exec();
}
