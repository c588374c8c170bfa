/*
 * Keeps the contact picked last for QML: the application's listener call delivers a string map,
 * which is copied field by field into one ContactProperties object before contactChanged is
 * emitted.
 */
#include "GUI_QML/PlatformWrapper.h"

#include "GUI_QML/ApplicationWrapper.h"

#include "Core/Application/Application.h"
#include "GUI_QML/QtText.h"

namespace qml {

const char* ContactProperties::keyOf(int field)
{
    // Same order as EField, because the field number is the subscript: IsoCountry is 8 and gives
    // "ISOCountry".
    static const char* const kKeys[FieldCount] = {"Lastname", "Firstname",  "Email",   "Street",     "City",
                                                  "State",    "PostalCode", "Country", "ISOCountry", "Phone"};
    return field >= 0 && field < FieldCount ? kKeys[field] : "";
}

void ContactProperties::fill(const std::map<std::string, std::string>& contact)
{
    for (int field = 0; field < FieldCount; ++field) {
        const auto it = contact.find(keyOf(field));
        m_fields[field] = it == contact.end() ? QString() : fromUtf8(it->second);
    }
}

PlatformWrapper::PlatformWrapper(QObject* parent) : QObject(parent)
{
    if (core::Application* application = ApplicationWrapper::coreApplication())
        application->addListener(this);
}

PlatformWrapper::~PlatformWrapper()
{
    if (core::Application* application = ApplicationWrapper::coreApplication())
        application->removeListener(this);
}

void PlatformWrapper::onContactPicked(std::map<std::string, std::string>& contact)
{
    // Created on the first pick and refilled in place afterwards, so a pointer QML already holds
    // stays valid.
    if (!m_contact)
        m_contact = std::make_unique<ContactProperties>();
    m_contact->fill(contact);
    emit contactChanged();
}

} // namespace qml
