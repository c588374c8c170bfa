/*
 * Declares the picked contact as a QML object and the listener that owns it. PlatformWrapper
 * registers with the application for its whole life and passes each picked map to
 * ContactProperties::fill; QML then reads the fields through the contact property. The getters
 * read one string array indexed by EField, so the enum ties together storage, map keys and
 * properties.
 */
#pragma once

#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <string>

#include "Core/Presentation/ApplicationListener.h"

namespace qml {

// The contact the user picked, field by field.
class ContactProperties : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastname READ lastname NOTIFY lastnameChanged)
    Q_PROPERTY(QString firstname READ firstname NOTIFY firstnameChanged)
    Q_PROPERTY(QString email READ email NOTIFY emailChanged)
    Q_PROPERTY(QString street READ street NOTIFY streetChanged)
    Q_PROPERTY(QString city READ city NOTIFY cityChanged)
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString postalCode READ postalCode NOTIFY postalCodeChanged)
    Q_PROPERTY(QString country READ country NOTIFY countryChanged)
    Q_PROPERTY(QString isoCountry READ isoCountry NOTIFY isoCountryChanged)
    Q_PROPERTY(QString phone READ phone NOTIFY phoneChanged)
public:
    // Each value is a subscript into m_fields and into the key table of keyOf, so a new field
    // needs its key at the same position there. FieldCount must stay last: it sizes both arrays.
    enum EField { Lastname, Firstname, Email, Street, City, State, PostalCode, Country, IsoCountry, Phone, FieldCount };

    explicit ContactProperties(QObject* parent = nullptr) : QObject(parent) {}

    // The picked-contact map's key of each field, in field order.
    static const char* keyOf(int field);
    // Every field from the map; a missing key empties its field.
    void fill(const std::map<std::string, std::string>& contact);

    QString lastname() const { return m_fields[Lastname]; }
    QString firstname() const { return m_fields[Firstname]; }
    QString email() const { return m_fields[Email]; }
    QString street() const { return m_fields[Street]; }
    QString city() const { return m_fields[City]; }
    QString state() const { return m_fields[State]; }
    QString postalCode() const { return m_fields[PostalCode]; }
    QString country() const { return m_fields[Country]; }
    QString isoCountry() const { return m_fields[IsoCountry]; }
    QString phone() const { return m_fields[Phone]; }

signals:
    void lastnameChanged();
    void firstnameChanged();
    void emailChanged();
    void streetChanged();
    void cityChanged();
    void stateChanged();
    void postalCodeChanged();
    void countryChanged();
    void isoCountryChanged();
    void phoneChanged();

private:
    QString m_fields[FieldCount];
};

// What the platform delivers later for QML ("PlatformWrapper"): the contact picked last.
class PlatformWrapper : public QObject, public core::ApplicationListener {
    Q_OBJECT
    Q_PROPERTY(QObject* contact READ contact NOTIFY contactChanged)
public:
    explicit PlatformWrapper(QObject* parent = nullptr);
    ~PlatformWrapper() override;

    // Null until the first pick, so bindings have to allow for that. Being read through a
    // property, the object stays owned by m_contact; a parentless object returned from an
    // invokable would pass to the script engine.
    QObject* contact() const { return m_contact.get(); }
    void onContactPicked(std::map<std::string, std::string>& contact) override;

signals:
    void contactChanged();

private:
    std::unique_ptr<ContactProperties> m_contact;
};

} // namespace qml
