#pragma once

#include <string>
#include <vector>

#include "Math/Vector3.h"

namespace core {

class Settings;

// How a formatted length or area ends; any other value reads as none.
enum ELocSuffix {
    ELocSuffixNone = 0, // metric number alone
    ELocSuffixMeter = 1, // metric number with " m" or " m²"
    ELocSuffixImperial = 2, // feet and inches, or square feet
};

// Translations of the texts the core and the interface show, from one CSV table, with the
// licences text and the metric or imperial writing and reading of lengths and areas.
// One instance, reached through instance() by the program's entry and the interface.
class Localizer {
public:
    static constexpr const char* kApplicationName = "Domovia";

    // The units and the language follow the settings (not owned; may be null: metric).
    explicit Localizer(const Settings* settings = nullptr);
    ~Localizer();
    Localizer(const Localizer&) = delete;
    Localizer& operator=(const Localizer&) = delete;

    static Localizer* instance();

    // Reads "<directory>/licenses.txt" (once) and "<directory>/localization.csv" with the
    // column of the language, else the last "en" column. An unopenable table keeps the
    // current one.
    void load(const std::string& directory, const std::string& language);
    // The table from its bytes, replacing the current one.
    void loadTable(const std::string& text, const std::string& language);

    // The translation of key, or key itself when it is missing or its cell is empty.
    std::string translate(const std::string& key) const;
    std::string getLicenses() const { return m_licences; }

    // The chosen column of the header, -1 when none fits.
    int getColumn() const { return m_column; }
    // The decimal separator of the chosen column's language ("," in French).
    char getDecimalPoint() const { return m_decimalPoint; }
    std::size_t size() const { return m_keys.size(); }

    // The table's own CSV dialect: records split at line feeds outside quotes, each record's
    // trailing blanks dropped, then fields split at ";". Exposed for the table's tools.
    static std::vector<std::string> splitRecords(const std::string& text);
    static std::vector<std::string> splitFields(const std::string& record);
    // No-break spaces where a line must not break (before "!", "?", ";", "3D", inside the
    // application's name).
    static std::string withNoBreakSpaces(std::string text);

    // The settings' unit system, recorded when read inside a binding; metric without settings.
    bool isInMeters() const;

    // Lengths in metres, areas in square metres. A value that cannot be written in feet
    // and inches or square feet (not finite, or beyond any whole number) gives "".
    std::string localizeLength(bool inMeters, float length) const;
    std::string localizeAreaSize(bool inMeters, float area) const;
    std::string localizeDimensions(const math::Vector3<float>& size, bool inMeters) const;
    std::string localizeLength(ELocSuffix suffix, float length) const;
    std::string localizeAreaSize(ELocSuffix suffix, float area) const;
    std::string localizeDimensions(const math::Vector3<float>& size, ELocSuffix suffix) const;
    std::string localizeLiquids(float litres) const;
    std::string localizePaintPerformance(float areaPerLitre) const;
    // A typed length in metres, NaN when the text is not one.
    static float evaluateDimensions(const std::string& text, bool inMeters);

    // "5' 7''" style text; false when the length has no such form.
    static bool toFeetAndInches(float metres, std::string& text);
    // "107 ft²" style text; false when the area has no such form.
    static bool toSquareFeet(float squareMetres, std::string& text);
    // Fixed notation with the given decimals in the classic locale.
    static std::string fixed(float value, int decimals);

private:
    // Fixed notation with the decimal separator of the interface's language; read inside a
    // binding, it is read again when the language changes.
    std::string number(float value, int decimals) const;

    const Settings* m_settings;
    std::vector<std::string> m_keys;
    std::vector<std::string> m_translations;
    int m_column = -1;
    char m_decimalPoint = '.';
    std::string m_licences;
};

} // namespace core
