import QtQuick 2.15
import QtQuick.Controls 2.15
import Theme 1.0
import DMVFileDialog 1.0
import OrderStep 1.0
import PlatformWrapper 1.0

// The 3D-print order in the print preview, step by step: the price of the preview, the e-mail
// and the delivery address, the summary, the upload with the payment page (which the order
// model shows over `paymentArea`), and the completed order. Every network step shows the busy
// indicator; every failure shows a message.
Rectangle {
    id: panel
    objectName: "printOrderPanel"
    // Where the payment page goes, in the window; set by the screen that holds the panel.
    property Item paymentArea
    readonly property int step: printableObjExporter.previewStep
    readonly property bool busy: printableObjExporter.priceRequestRunning || printableObjExporter.busyIndicatorVisible

    width: 340
    height: column.implicitHeight + 20
    radius: 8
    color: Theme.sidePanelColor
    border.color: Theme.gridDivision1

    onPaymentAreaChanged: printableObjExporter.paymentArea = paymentArea
    Component.onCompleted: printableObjExporter.paymentArea = paymentArea
    Component.onDestruction: {
        printableObjExporter.paymentArea = null
        printableObjExporter.stopRunningTasks()
    }

    PlatformWrapper {
        id: platform
        onContactChanged: printableObjExporter.takeContact(platform.contact)
    }
    DMVFileDialog {
        id: contactDialog
        title: qsTr("Take the address from a contact card")
        nameFilters: [qsTr("Contact cards (*.vcf)")]
        selectExisting: true
        onAccepted: {
            var failure = application.pickContactFile(filePath)
            if (failure !== "")
                contactFailure.text = failure
        }
    }

    component Label: Text {
        width: parent ? parent.width : implicitWidth
        wrapMode: Text.WordWrap
        font.pixelSize: 13
        color: Theme.dimensionTextColor
    }
    component Field: TextField {
        width: parent ? parent.width : implicitWidth
        height: 30
        topPadding: 4
        bottomPadding: 4
        selectByMouse: true
        font.pixelSize: 13
    }
    component Warning: Text {
        width: parent ? parent.width : implicitWidth
        wrapMode: Text.WordWrap
        font.pixelSize: 12
        color: Theme.invalidColor
    }

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
        spacing: 8

        Row {
            width: parent.width
            spacing: 8
            Text {
                text: qsTr("Order a 3D print")
                font.pixelSize: 15
                font.bold: true
                color: Theme.dimensionTextColor
            }
            BusyIndicator {
                objectName: "orderBusy"
                width: 22
                height: 22
                running: panel.busy
                visible: panel.busy
            }
        }
        Text {
            objectName: "orderProgressText"
            visible: panel.busy && application.exportFor3DPrintProgressVisibility
            text: qsTr(printableObjExporter.progressText)
            font.pixelSize: 11
            color: Theme.dimensionTextColor
        }

        // ---- The preview's price ----
        Column {
            objectName: "orderStepPreview"
            visible: panel.step === OrderStep.Preview
            width: parent.width
            spacing: 6
            Label {
                objectName: "orderDimensions"
                visible: printableObjExporter.dimensionsString !== ""
                text: qsTr("Size: %1").arg(printableObjExporter.dimensionsString)
            }
            Row {
                spacing: 6
                DmButton {
                    objectName: "orderStandard"
                    text: qsTr("Standard delivery")
                    accent: Theme.accentuationColor
                    checked: !printableObjExporter.expressDelivery
                    onClicked: printableObjExporter.expressDelivery = false
                }
                DmButton {
                    objectName: "orderExpress"
                    text: qsTr("Express delivery")
                    accent: Theme.accentuationColor
                    checked: printableObjExporter.expressDelivery
                    onClicked: printableObjExporter.expressDelivery = true
                }
            }
            Label {
                objectName: "orderPrice"
                font.bold: true
                text: printableObjExporter.price !== "" ? qsTr("Price: %1").arg(printableObjExporter.price)
                                                         : (panel.busy ? qsTr("Asking the price...") : qsTr("No price yet"))
            }
            Label {
                objectName: "orderDeliveryPrice"
                visible: printableObjExporter.price !== ""
                text: qsTr("Of which delivery: %1").arg(printableObjExporter.deliveryPrice)
            }
            Warning {
                objectName: "orderWallsTooThin"
                visible: printableObjExporter.wallsTooThin
                text: qsTr("Some walls are too thin to be printed: they must be at least 9 cm thick.")
            }
            DmButton {
                objectName: "orderThickenWalls"
                visible: printableObjExporter.wallsTooThin
                text: qsTr("Thicken the walls")
                accent: Theme.accentuationColor
                onClicked: printableObjExporter.thickenWalls()
            }
            Warning {
                objectName: "orderModelWasCut"
                visible: printableObjExporter.modelWasCut
                text: qsTr("The house is too large for the printer at this scale: choose a set of rooms.")
            }
            Warning {
                visible: printableObjExporter.unprintableRooms !== ""
                text: qsTr("These rooms cannot be printed at this scale: %1").arg(printableObjExporter.unprintableRooms)
            }
            Warning {
                objectName: "orderUnprintableAtScale"
                visible: printableObjExporter.unprintableProjectAtScale
                text: qsTr("Nothing can be printed at the other scale.")
            }
            Warning {
                visible: printableObjExporter.unprintableProject
                text: qsTr("Nothing of this storey can be printed.")
            }
            Row {
                spacing: 6
                DmButton {
                    objectName: "orderToggleScale"
                    text: printableObjExporter.isScaleSmall ? qsTr("Print at 1/50") : qsTr("Print at 1/100")
                    accent: Theme.accentuationColor
                    enabled: !panel.busy
                    onClicked: printableObjExporter.toggleScale()
                }
                DmButton {
                    objectName: "orderRefreshPrice"
                    visible: printableObjExporter.wasModifiedRecently
                    text: qsTr("Update the price")
                    accent: Theme.accentuationColor
                    enabled: !panel.busy
                    onClicked: printableObjExporter.askPrice(true)
                }
            }
            // An order of an earlier visit whose payment the service has not confirmed yet.
            Column {
                objectName: "orderPendingPayment"
                visible: printableObjExporter.orderAwaitingPayment
                width: parent.width
                spacing: 6
                Label { text: qsTr("Your last order waits for its payment.") }
                DmButton {
                    objectName: "orderCheckPendingPayment"
                    text: qsTr("I have paid")
                    accent: Theme.accentuationColor
                    enabled: !panel.busy
                    onClicked: printableObjExporter.checkPayment()
                }
            }
            DmButton {
                objectName: "orderStart"
                text: qsTr("Order")
                accent: Theme.accentuationColor
                checked: true
                // Only the price of what is printed now can be ordered.
                enabled: !panel.busy && printableObjExporter.price !== "" && !printableObjExporter.wasModifiedRecently
                onClicked: printableObjExporter.previewStep = OrderStep.Address
            }
        }

        // ---- E-mail and delivery address ----
        Column {
            objectName: "orderStepAddress"
            visible: panel.step === OrderStep.Address
            width: parent.width
            spacing: 5
            Field {
                objectName: "orderEmail"
                placeholderText: qsTr("Your e-mail address")
                text: printableObjExporter.email
                inputMethodHints: Qt.ImhEmailCharactersOnly
                onTextEdited: printableObjExporter.email = text
            }
            Warning {
                objectName: "orderEmailInvalid"
                visible: !printableObjExporter.isEmailValid
                text: qsTr("This e-mail address is not accepted.")
            }
            Column {
                objectName: "orderPasswordBox"
                visible: printableObjExporter.passwordFail
                width: parent.width
                spacing: 5
                Label { text: qsTr("An account exists for this address: type its password.") }
                Field {
                    id: passwordField
                    objectName: "orderPassword"
                    echoMode: TextInput.Password
                }
                Row {
                    spacing: 6
                    DmButton {
                        objectName: "orderLogin"
                        text: qsTr("Log in")
                        accent: Theme.accentuationColor
                        enabled: !panel.busy && passwordField.text !== ""
                        onClicked: {
                            printableObjExporter.userLoginWithPassword(passwordField.text)
                            passwordField.text = ""
                        }
                    }
                    DmButton {
                        objectName: "orderResetPassword"
                        text: qsTr("Forgotten password")
                        accent: Theme.accentuationColor
                        enabled: !panel.busy
                        onClicked: printableObjExporter.resetPassword()
                    }
                }
                Label {
                    visible: printableObjExporter.passwordResetSuccess
                    text: qsTr("A new password was sent to your e-mail address.")
                }
                Warning {
                    visible: printableObjExporter.passwordResetFailure
                    text: qsTr("The password could not be reset.")
                }
            }
            DmButton {
                objectName: "orderPickContact"
                text: qsTr("From a contact card...")
                accent: Theme.accentuationColor
                onClicked: {
                    contactFailure.text = ""
                    contactDialog.open()
                }
            }
            Warning { id: contactFailure; visible: text !== "" }
            Row {
                width: parent.width
                spacing: 6
                Field {
                    objectName: "orderFirstName"
                    width: (parent.width - 6) / 2
                    placeholderText: qsTr("First name")
                    text: printableObjExporter.firstName
                    onTextEdited: printableObjExporter.firstName = text
                }
                Field {
                    objectName: "orderName"
                    width: (parent.width - 6) / 2
                    placeholderText: qsTr("Last name")
                    text: printableObjExporter.name
                    onTextEdited: printableObjExporter.name = text
                }
            }
            Field {
                objectName: "orderAddressMain"
                placeholderText: qsTr("Address")
                text: printableObjExporter.addressMain
                onTextEdited: printableObjExporter.addressMain = text
            }
            Field {
                objectName: "orderAddressComplement"
                placeholderText: qsTr("Address (continued)")
                text: printableObjExporter.addressComplement
                onTextEdited: printableObjExporter.addressComplement = text
            }
            Row {
                width: parent.width
                spacing: 6
                Field {
                    objectName: "orderPostCode"
                    width: 100
                    placeholderText: qsTr("Post code")
                    text: printableObjExporter.postCode
                    onTextEdited: printableObjExporter.postCode = text
                }
                Field {
                    objectName: "orderCity"
                    width: parent.width - 106
                    placeholderText: qsTr("City")
                    text: printableObjExporter.city
                    onTextEdited: printableObjExporter.city = text
                }
            }
            Row {
                width: parent.width
                spacing: 6
                Field {
                    objectName: "orderState"
                    width: (parent.width - 6) / 2
                    placeholderText: qsTr("State or region")
                    text: printableObjExporter.countryState
                    onTextEdited: printableObjExporter.countryState = text
                }
                Field {
                    objectName: "orderPhone"
                    width: (parent.width - 6) / 2
                    placeholderText: qsTr("Phone")
                    text: printableObjExporter.phone
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                    onTextEdited: printableObjExporter.phone = text
                }
            }
            ComboBox {
                objectName: "orderCountryChoice"
                width: parent.width
                height: 30
                model: countriesModel
                textRole: "countryName"
                enabled: !panel.busy && count > 0
                currentIndex: printableObjExporter.selectedCountryIndex
                displayText: printableObjExporter.country !== "" ? qsTr("Country: %1").arg(printableObjExporter.country)
                                                                  : qsTr("Country: %1").arg(currentText)
                onActivated: printableObjExporter.selectedCountryIndex = index
            }
            Warning {
                objectName: "orderExcludedCountries"
                visible: printableObjExporter.excludedCountries !== ""
                text: qsTr("No delivery to: %1").arg(printableObjExporter.excludedCountries)
            }
            Row {
                spacing: 6
                DmButton {
                    objectName: "orderBackToPreview"
                    text: qsTr("Back")
                    accent: Theme.accentuationColor
                    enabled: !panel.busy
                    onClicked: printableObjExporter.previewStep = OrderStep.Preview
                }
                DmButton {
                    objectName: "orderToSummary"
                    text: qsTr("Continue")
                    accent: Theme.accentuationColor
                    checked: true
                    enabled: !panel.busy && printableObjExporter.email !== "" && printableObjExporter.addressMain !== ""
                             && printableObjExporter.city !== "" && printableObjExporter.name !== ""
                    onClicked: printableObjExporter.previewStep = OrderStep.Summary
                }
            }
        }

        // ---- Summary ----
        Column {
            objectName: "orderStepSummary"
            visible: panel.step === OrderStep.Summary
            width: parent.width
            spacing: 6
            Label {
                objectName: "orderSummaryAddress"
                text: printableObjExporter.firstName + " " + printableObjExporter.name + "\n"
                      + printableObjExporter.addressMain
                      + (printableObjExporter.addressComplement !== "" ? "\n" + printableObjExporter.addressComplement : "")
                      + "\n" + printableObjExporter.postCode + " " + printableObjExporter.city + "\n"
                      + printableObjExporter.country
            }
            Label { text: printableObjExporter.email }
            Label {
                objectName: "orderSummaryPrice"
                font.bold: true
                text: qsTr("Total: %1 (delivery %2, VAT %3)").arg(printableObjExporter.price)
                      .arg(printableObjExporter.deliveryPrice).arg(printableObjExporter.vat)
            }
            Row {
                width: parent.width
                spacing: 6
                Field {
                    id: promoField
                    objectName: "orderPromoCode"
                    width: parent.width - applyPromo.width - 6
                    placeholderText: qsTr("Promotion code")
                    text: printableObjExporter.promoCode
                }
                DmButton {
                    id: applyPromo
                    objectName: "orderApplyPromoCode"
                    text: qsTr("Apply")
                    accent: Theme.accentuationColor
                    enabled: !panel.busy
                    onClicked: {
                        printableObjExporter.promoCode = promoField.text
                        printableObjExporter.askPrice(false, false)
                    }
                }
            }
            Label {
                visible: printableObjExporter.promoCode !== "" && printableObjExporter.totalPromoCode !== ""
                text: qsTr("With the promotion code: %1").arg(printableObjExporter.totalPromoCode)
            }
            Warning {
                objectName: "orderConfirmPromoCode"
                visible: printableObjExporter.consumePromoCode
                text: qsTr("Your promotion code will be used for this order.")
            }
            Row {
                spacing: 6
                DmButton {
                    objectName: "orderBackToAddress"
                    text: qsTr("Back")
                    accent: Theme.accentuationColor
                    enabled: !panel.busy
                    onClicked: printableObjExporter.previewStep = OrderStep.Address
                }
                DmButton {
                    objectName: "orderPay"
                    text: printableObjExporter.consumePromoCode ? qsTr("Confirm and pay") : qsTr("Order and pay")
                    accent: Theme.accentuationColor
                    checked: true
                    enabled: !panel.busy
                    onClicked: printableObjExporter.previewStep = OrderStep.Upload
                }
            }
        }

        // ---- Upload and payment ----
        Column {
            objectName: "orderStepUpload"
            visible: panel.step === OrderStep.Upload
            width: parent.width
            spacing: 6
            ProgressBar {
                objectName: "orderUploadProgress"
                width: parent.width
                from: 0
                to: 100
                value: application.exportFor3DPrintProgress
                visible: printableObjExporter.priceRequestRunning && application.exportFor3DPrintProgressVisibility
            }
            Label {
                visible: printableObjExporter.priceRequestRunning
                text: qsTr("Sending your order...")
            }
            Warning {
                objectName: "orderUploadFailed"
                visible: printableObjExporter.orderUploadFail
                text: qsTr("The order could not be sent.")
            }
            DmButton {
                objectName: "orderRetryUpload"
                visible: printableObjExporter.orderUploadFail
                text: qsTr("Try again")
                accent: Theme.accentuationColor
                enabled: !panel.busy
                onClicked: {
                    printableObjExporter.orderUploadFail = false
                    printableObjExporter.previewStep = OrderStep.Upload
                }
            }
            Label {
                objectName: "orderPaymentHint"
                visible: !printableObjExporter.priceRequestRunning && !printableObjExporter.orderUploadFail
                text: webView.isWebViewAvailable() ? qsTr("Pay on the page beside.")
                                                        : qsTr("Pay in your browser, then come back here.")
            }
            Row {
                spacing: 6
                DmButton {
                    objectName: "orderCheckPayment"
                    visible: !printableObjExporter.orderUploadFail
                    text: qsTr("I have paid")
                    accent: Theme.accentuationColor
                    enabled: !panel.busy
                    onClicked: printableObjExporter.checkPayment()
                }
                DmButton {
                    objectName: "orderCancelPayment"
                    text: qsTr("Back")
                    accent: Theme.accentuationColor
                    enabled: !panel.busy
                    onClicked: printableObjExporter.previewStep = OrderStep.Summary
                }
            }
        }

        // ---- Done ----
        Column {
            objectName: "orderStepCompleted"
            visible: panel.step === OrderStep.Completed
            width: parent.width
            spacing: 6
            Label {
                objectName: "orderCompleted"
                font.bold: true
                text: qsTr("Your order is complete. Thank you!")
            }
            DmButton {
                objectName: "orderNew"
                text: qsTr("Back to the preview")
                accent: Theme.accentuationColor
                onClicked: printableObjExporter.previewStep = OrderStep.Preview
            }
        }
    }

    // The popups of the order: a failure, and the payment's outcome.
    Rectangle {
        objectName: "orderGenericPopup"
        visible: printableObjExporter.genericPopupVisible
        anchors { left: parent.left; right: parent.right; top: parent.bottom; topMargin: 8 }
        height: genericColumn.implicitHeight + 20
        radius: 8
        color: Theme.panelColor
        border.color: Theme.invalidColor
        Column {
            id: genericColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
            spacing: 6
            Label { font.bold: true; text: printableObjExporter.genericPopupTitle }
            Label { objectName: "orderGenericPopupText"; text: printableObjExporter.genericPopupText }
            DmButton {
                objectName: "orderGenericPopupOk"
                text: qsTr("OK")
                accent: Theme.accentuationColor
                onClicked: printableObjExporter.genericPopupVisible = false
            }
        }
    }
    Rectangle {
        objectName: "orderPaymentPopup"
        visible: printableObjExporter.paymentPopupVisible
        anchors { left: parent.left; right: parent.right; top: parent.bottom; topMargin: 8 }
        height: paymentColumn.implicitHeight + 20
        radius: 8
        color: Theme.panelColor
        border.color: Theme.accentuationColor
        Column {
            id: paymentColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
            spacing: 6
            Label { font.bold: true; text: printableObjExporter.paymentPopupTitle }
            Label { objectName: "orderPaymentPopupText"; text: printableObjExporter.paymentPopupDescription }
            DmButton {
                objectName: "orderPaymentPopupOk"
                text: printableObjExporter.paymentPopupOkText
                accent: Theme.accentuationColor
                onClicked: printableObjExporter.paymentPopupVisible = false
            }
        }
    }
}
