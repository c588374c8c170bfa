#pragma once

#include <memory>
#include <string>

#include <QObject>
#include <QString>

#include "Utilities/FabZatWrapper.h"

namespace core {

class PrintExportSession;

// The order side of a print visit: the print service's client, the step of the order screen,
// the relay of a price request from the model export to the service and back, and the order's
// files for the upload. Main thread only.
class PrintOrder : public QObject {
    Q_OBJECT

public:
    // A wall thinner than this does not hold in a print.
    static constexpr float kMinWallThickness = 0.09f;
    // The steps of the order screen: the preview's price, the e-mail and delivery address, the
    // summary, the upload with the payment page, and the completed order.
    enum class EStep { Preview = 0, Address = 1, Summary = 2, Upload = 3, Completed = 4 };
    Q_ENUM(EStep)

    // The session outlives the order (it owns it). Without a client, one of its own over the
    // desktop's credential store.
    explicit PrintOrder(PrintExportSession& session, std::unique_ptr<utilities::FabZatWrapper> client = nullptr);
    ~PrintOrder() override;

    utilities::FabZatWrapper& client() { return *m_client; }
    const utilities::FabZatWrapper& client() const { return *m_client; }
    PrintExportSession& session() { return m_session; }

    EStep previewStep() const { return m_step; }
    void setPreviewStep(EStep step) { m_step = step; }

    // Start of a visit: the preview's step, nothing running; the order screen is told.
    void beginVisit();

    // A price of the selection: the model exported anew first, or the last price file of this
    // visit for it; the answer is sendPriceToGUI, also when nothing could be sent (no prices).
    void askPrice(bool exportFirst);
    // The model's height at the current scale, as the price and the dimensions use it.
    float modelHeight() const;
    // The prices shown are out of date: a printable set changed since its price, or the
    // country is not the one priced.
    bool hasSomethingToExport() const;
    // The last price is of exactly what would be ordered now: the rooms printed, the scale,
    // the delivery and the country.
    bool isPriceCurrent() const;
    bool isPriceRequestRunning() const { return m_pricePending; }

    // The order's files for the upload: the answer is orderFilesReady or orderFilesFailed.
    // False, starting nothing, while the price is not current.
    bool prepareOrderFiles();
    // Nothing of what runs reports any more; the model export stops between blocks.
    void stop();

signals:
    // The service's price answer (or a failure: both prices empty), arguments as the client's.
    void sendPriceToGUI(QString priceStandard, QString priceExpress, QString unitPrice, QString vat,
                        QString standardShipping, QString expressShipping, QString errorString, bool promoCodeUsed,
                        QString totalPromoCode);
    // The service's answer came for a selection the user has changed since: it prices
    // nothing shown now.
    void priceOutdated();
    void orderFilesReady();
    void orderFilesFailed(QString failureKey);

private:
    void beginUploadForPrice(const QString& path);
    void onPriceRetrieved(const QString& priceStandard, const QString& priceExpress, const QString& unitPrice,
                          const QString& vat, const QString& standardShipping, const QString& expressShipping,
                          const QString& errorString, bool promoCodeUsed, const QString& totalPromoCode);
    void failPrice(const QString& reason);
    void onExportFailed(const QString& key);

    PrintExportSession& m_session;
    std::unique_ptr<utilities::FabZatWrapper> m_client;
    EStep m_step = EStep::Preview;
    bool m_pricePending = false;
    bool m_priceUploading = false;
    bool m_orderPending = false;
    // What the price on its way was asked for, and what the last price of each scale was of.
    std::string m_askedSelection;
    std::string m_pricedSelection[2];
};

} // namespace core
