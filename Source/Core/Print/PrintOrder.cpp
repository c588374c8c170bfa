/*
 * Carries a price request and an order's files through steps that answer by signals. For a price,
 * the session supplies a model file, the client uploads it, and the answer goes to the interface.
 * One flag spans the whole request and a second marks its upload, which tells whether an export
 * failure still concerns it. The selection noted at the request is compared with the one at the
 * answer, and a price kept this way is what later permits an order.
 */
#include "Core/Print/PrintOrder.h"

#include "Core/Print/PrintExportSession.h"
#include "Core/Print/PrintOrderScreen.h"
#include "Platform/Logger.h"
#include "Utilities/CredentialStore.h"

namespace core {

namespace {

const char* const kSendingForPrice = "PRINT3D_PROGRESSBAR_SENDING_MODEL_FOR_PRICE";

} // namespace

PrintOrder::PrintOrder(PrintExportSession& session, std::unique_ptr<utilities::FabZatWrapper> client)
    : m_session(session), m_client(client ? std::move(client) : std::make_unique<utilities::FabZatWrapper>())
{
    // The session can announce a file nobody here asked for, or another one during an upload; the
    // flags make both pass unheeded.
    connect(&m_session, &PrintExportSession::priceFileReady, this, [this](const QString& path) {
        if (m_pricePending && !m_priceUploading)
            beginUploadForPrice(path);
    });
    connect(&m_session, &PrintExportSession::orderArchiveReady, this, [this]() {
        if (!m_orderPending)
            return;
        // Lowered before the signal, so a slot reacting to it finds no order pending.
        m_orderPending = false;
        emit orderFilesReady();
    });
    connect(&m_session, &PrintExportSession::exportFailed, this, &PrintOrder::onExportFailed);
}

PrintOrder::~PrintOrder() = default;

void PrintOrder::beginVisit()
{
    // This raises the export's cancel flag, so it has to come before the lowering at the end.
    stop();
    m_step = EStep::Preview;
    // With both entries empty, any selection that is not empty counts as unpriced in the new
    // visit.
    m_pricedSelection[0].clear();
    m_pricedSelection[1].clear();
    if (PrintOrderScreen* screen = m_session.orderScreen())
        screen->onPrintVisitStarted();
    // The visit's cancel flag is down again for the exports it asks for.
    PrintExportSession::Exporter::setCancelFlag(0);
}

float PrintOrder::modelHeight() const { return m_session.roomSets().modelHeight(); }

// Toggled rooms count only in sets printable at the current scale. Each scale remembers its own
// priced selection: index 1 uses slot 1, any other index slot 0, so switching scale and back does
// not by itself outdate a price.
bool PrintOrder::hasSomethingToExport() const
{
    const PrintRoomSets& sets = m_session.roomSets();
    for (const PrintRoomSets::PrintRoomSet& set : sets.roomSets())
        if (set.isPrintableAt(sets.scaleIndex()) && !set.toggledRooms.empty())
            return true;
    if (m_pricedSelection[sets.scaleIndex() == 1 ? 1 : 0] != sets.printedSelection())
        return true;
    return m_client->selectedCountry() != m_client->pricedCountry();
}

bool PrintOrder::isPriceCurrent() const
{
    if (hasSomethingToExport())
        return false;
    const int scale = m_session.roomSets().scaleIndex();
    return m_client->hasValidPrice(scale);
}

// A second request while one is pending is dropped, not queued.
void PrintOrder::askPrice(bool exportFirst)
{
    if (m_pricePending) {
        LOG_INFO("A price is on its way already");
        return;
    }
    // Both flags must be set before the session is called, since it may announce the file or a
    // failure during that call. A failure reported that way has already lowered the pending flag,
    // which keeps the check below from answering twice.
    m_pricePending = true;
    m_priceUploading = false;
    // The model priced is written now, or was for this very selection: nothing can change it
    // until it is written.
    m_askedSelection = m_session.roomSets().printedSelection();
    // The answer may come at once, from a price file this visit wrote for the selection.
    if (!m_session.askPrice(exportFirst) && m_pricePending && !m_priceUploading)
        failPrice(QString::fromLatin1(PrintExportSession::Exporter::kFailureModel));
}

void PrintOrder::beginUploadForPrice(const QString& path)
{
    m_priceUploading = true;
    if (PrintOrderScreen* screen = m_session.orderScreen())
        screen->setProgressText(QString::fromLatin1(kSendingForPrice));
    m_client->setScaleIndex(m_session.roomSets().scaleIndex());
    // Connected before the request so that no answer is missed, and uniquely so that one answer
    // runs the slot once.
    connect(m_client.get(), &utilities::FabZatWrapper::price, this, &PrintOrder::onPriceRetrieved, Qt::UniqueConnection);
    m_client->requestPrice(path, modelHeight());
}

void PrintOrder::onPriceRetrieved(const QString& priceStandard, const QString& priceExpress, const QString& unitPrice,
                                  const QString& vat, const QString& standardShipping, const QString& expressShipping,
                                  const QString& errorString, bool promoCodeUsed, const QString& totalPromoCode)
{
    // The connection lasts for one answer; the next upload makes it again.
    disconnect(m_client.get(), &utilities::FabZatWrapper::price, this, &PrintOrder::onPriceRetrieved);
    m_pricePending = false;
    m_priceUploading = false;
    PrintRoomSets& sets = m_session.roomSets();
    if (sets.printedSelection() != m_askedSelection) {
        // Rooms or the scale changed while the service priced the model: that price is of
        // nothing the user would order now.
        LOG_INFO("The print price came for a selection changed since: not shown");
        emit priceOutdated();
        return;
    }
    // One price of the two is enough for success. With neither, the toggled rooms and the priced
    // selection stay as they were, so the selection still counts as unpriced, and the error text
    // is passed on below.
    if (!priceStandard.isEmpty() || !priceExpress.isEmpty()) {
        for (PrintRoomSets::PrintRoomSet& set : sets.roomSets())
            if (set.isPrintableAt(sets.scaleIndex()))
                set.toggledRooms.clear();
        m_pricedSelection[sets.scaleIndex() == 1 ? 1 : 0] = m_askedSelection;
    }
    emit sendPriceToGUI(priceStandard, priceExpress, unitPrice, vat, standardShipping, expressShipping, errorString,
                        promoCodeUsed, totalPromoCode);
}

void PrintOrder::failPrice(const QString& reason)
{
    LOG_ERROR("Error asking the print price: %s", reason.toUtf8().constData());
    m_pricePending = false;
    m_priceUploading = false;
    emit sendPriceToGUI(QString(), QString(), QString(), QString(), QString(), QString(), reason, false, QString());
}

// The session has one failure signal for both errands. During an upload the price no longer
// depends on the export, so only a request still waiting for its file fails here.
void PrintOrder::onExportFailed(const QString& key)
{
    if (m_pricePending && !m_priceUploading)
        failPrice(key);
    if (m_orderPending) {
        m_orderPending = false;
        emit orderFilesFailed(key);
    }
}

bool PrintOrder::prepareOrderFiles()
{
    if (m_orderPending || m_session.isExporting()) {
        LOG_WARNING("The order's files are being written already");
        return false;
    }
    if (!isPriceCurrent()) {
        LOG_WARNING("The last print price is not of what would be ordered: no order is sent");
        return false;
    }
    m_client->setScaleIndex(m_session.roomSets().scaleIndex());
    // Raised before the call so that signals sent during it are heeded, and lowered on refusal, or
    // the next attempt would be turned away.
    m_orderPending = true;
    if (!m_session.finishExport()) {
        m_orderPending = false;
        return false;
    }
    return true;
}

// With the flags down and the client's answer disconnected, whatever still arrives is ignored. It
// can be called with nothing running, but it leaves the cancel flag raised.
void PrintOrder::stop()
{
    m_pricePending = false;
    m_priceUploading = false;
    m_orderPending = false;
    disconnect(m_client.get(), &utilities::FabZatWrapper::price, this, &PrintOrder::onPriceRetrieved);
    m_session.cancel();
}

} // namespace core
