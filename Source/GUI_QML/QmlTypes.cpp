/*
 * Enters the C++ classes of the interface into Qt's QML type registry, through one function. Rows
 * of qmlRegisterType let QML create objects, while the print order's meta object lends only its
 * enum names and Theme is a shared object. The function has to run before a QML document importing
 * these URIs is loaded, because an import of an unregistered module fails.
 */
#include "GUI_QML/QmlTypes.h"

#include <QtQml>

#include "Core/Print/PrintOrder.h"
#include "GUI_QML/ContextualMenuInterfaceWrapper.h"
#include "GUI_QML/CotationWrapper.h"
#include "GUI_QML/DeveloperModuleWrapper.h"
#include "GUI_QML/DropboxChooserWrapper.h"
#include "GUI_QML/EnumWrappers.h"
#include "GUI_QML/GalleryManagerWrapper.h"
#include "GUI_QML/ImageSelectionWrapper.h"
#include "GUI_QML/InputItem.h"
#include "GUI_QML/ObjectPreviewItem.h"
#include "GUI_QML/PlatformWrapper.h"
#include "GUI_QML/LibraryFaces.h"
#include "GUI_QML/RenderItem.h"
#include "GUI_QML/SmallTypes.h"
#include "GUI_QML/Theme.h"

namespace qml {

void registerQmlTypes()
{
    qmlRegisterType<ContextualMenuInterfaceWrapper>("ContextualMenuInterface", 1, 0, "ContextualMenuInterface");
    // The strings are the import URI and the element name, which may differ: QML writes "import
    // RenderItem 1.0" and then uses Scene3D. Changing either breaks the documents that use it, and
    // the C++ build does not notice.
    qmlRegisterType<RenderItem>("RenderItem", 1, 0, "Scene3D");
    qmlRegisterType<InputItem>("InputItem", 1, 0, "Scene3DPicking");
    qmlRegisterType<ObjectPreviewItem>("ObjectPreviewItem", 1, 0, "ObjectPreviewItem");
    qmlRegisterType<DeveloperModuleWrapper>("DeveloperModule", 1, 0, "DeveloperModule");
    LibraryFaces::registerLibraryTypes();
    qmlRegisterType<DragData>("DragData", 1, 0, "DragData");
    qmlRegisterType<WindowDecoration>("WindowDecoration", 1, 0, "WindowDecoration");
    qmlRegisterType<ToolStateEnumWrapper>("ToolState", 1, 0, "ToolState");
    qmlRegisterType<BrowserStateEnumWrapper>("BrowserState", 1, 0, "BrowserState");
    qmlRegisterType<EditionModeStateWrapper>("EditionModeState", 1, 0, "EditionModeState");
    qmlRegisterType<DeviceTypeWrapper>("DeviceType", 1, 0, "DeviceType");
    qmlRegisterType<InputTypeWrapper>("InputType", 1, 0, "InputType");
    qmlRegisterType<PerspectiveCameraStateWrapper>("PerspectiveCameraState", 1, 0, "PerspectiveCameraState");
    qmlRegisterType<AdMobIdWrapper>("AdMobId", 1, 0, "AdMobId");
    qmlRegisterType<PermissionsWrapper>("Permissions", 1, 0, "Permissions");
    qmlRegisterType<DropboxChooserWrapper>("DropboxChooser", 1, 0, "DropboxChooser");
    qmlRegisterType<ImageSelectionWrapper>("ImageSelector", 1, 0, "ImageSelector");
    qmlRegisterType<CotationWrapper>("CotationEditor", 1, 0, "CotationEditor");
    qmlRegisterType<GalleryManagerWrapper>("GalleryManager", 1, 0, "GalleryManager");
    qmlRegisterType<PlatformWrapper>("PlatformWrapper", 1, 0, "PlatformWrapper");
    qmlRegisterType<LocalizerSuffixWrapper>("LocSuffix", 1, 0, "LocSuffix");
    qmlRegisterType<FileDialogWrapper>("DMVFileDialog", 1, 0, "DMVFileDialog");
    // The steps of the print order, by name.
    qmlRegisterUncreatableMetaObject(core::PrintOrder::staticMetaObject, "OrderStep", 1, 0, "OrderStep",
                                     QStringLiteral("OrderStep only names the steps of the print order"));
    // No Theme is made here: Qt calls provide() when an engine first needs the singleton.
    qmlRegisterSingletonType<Theme>("Theme", 1, 0, "Theme", &Theme::provide);
}

} // namespace qml
