import QtQuick 2.15

// The skin: every colour the program draws with, here and nowhere else. The plan reads the
// first block through the skin manager; the screens read all of it through Theme.
QtObject {
    // The plan, its dimension lines and the skin's accent.
    property color accentuationColor: "#2f80ed"
    property color accentuationAlphaColor: "#662f80ed"
    property color invalidColor: "#e5484d"
    property color dimensionLineColor: "#4a5568"
    property color dimensionLineSelectedColor: "#2f80ed"
    property color dimensionFrameColor: "#ffffff"
    property color dimensionFrameSelectedColor: "#e8f1fd"
    property color dimensionTextColor: "#1a202c"
    property color dimensionTextSelectedColor: "#2f80ed"
    property color distanceLineColor: "#718096"
    property color distanceFrameColor: "#ffffff"
    property color distanceTextColor: "#2d3748"
    property color wallStrokeColor: "#1a202c"
    property bool wallFillWithHatching: false
    property color wallFillColor: "#4a5568"
    property color wallFillInvalidColor: "#e5484d"
    property color roomNameColor: "#2d3748"
    property color roomFillColor: "#f7f3ea"
    property color roomFillInvalidColor: "#fbd5d5"
    property color snapLineColor: "#38b2ac"
    property string groundMaterial: "ground_herbe_1.mat"
    property string view2DBackgroundImage: ""
    property bool view2DBackgroundRepeatImage: false
    property color view2DBackgroundColor: "#eef1f5"
    property color gridDivision_0: "#d5dbe3"
    property color gridDivision_1: "#c3cbd6"
    property color gridDivision_2: "#aab4c3"
    property color gridDivision_3: "#8c99ab"

    // The screens: panels and what covers them.
    property color panelColor: "#ffffff"
    property color floatingPanelColor: "#e6ffffff"
    property color sidePanelColor: "#f2ffffff"
    property color veilColor: "#b3ffffff"
    property color dimColor: "#66000000"
    property color libraryColor: "#f2f4f7"
    // Their texts.
    property color inkColor: "#1a202c"
    property color checkedInkColor: "#ffffff"
    property color secondaryInkColor: "#4a5568"
    property color mutedInkColor: "#718096"
    property color hintInkColor: "#8c99ab"
    property color placeholderInkColor: "#a0aec0"
    // Buttons, tiles, rows and lines.
    property color hoverColor: "#edf2f7"
    property color tileColor: "#f7fafc"
    property color rowColor: "#f7f9fb"
    property color borderColor: "#d5dbe3"
    property color swatchBorderColor: "#a0aec0"
    property color separatorColor: "#e2e8f0"
    // States.
    property color favouriteColor: "#f2c94c"
    property color failureBackgroundColor: "#fde8e8"
    property color successBackgroundColor: "#e6f4ea"
    property color successInkColor: "#1e6b35"
    property color warningBackgroundColor: "#fff7e6"
    property color warningBorderColor: "#f0c36d"
    // What a comment can be coloured with, offered in the order given.
    // The marker's own tints (blue, green, red, yellow): a colour outside them leaves it as it was.
    property var commentColors: ["#0057c7", "#00c44f", "#c70000", "#f0b300"]
}
