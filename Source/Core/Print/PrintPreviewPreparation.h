#pragma once

#include "Engine3D/Print/PrintSlab.h"

namespace core {

class ObjectEntity;
class PrintContentDownloads;
class PrintRoomSets;
class RoomEntity;
class StoreyNode;

// What the print preview does to the scene before its room sets are cut to the printer:
// objects take their checked printable models (or lose them when they cannot be printed), the
// rooms, walls and objects with nothing to print leave their sets, and every room gets the
// slab it stands on. Reads and changes entities: main thread.
class PrintPreviewPreparation {
public:
    // Every object of the storey: its cached printable model loaded once checked, its
    // materials taken again when it has one, or nothing to print when its placement rules
    // it out. An object whose checked model does not load is left out, logged.
    static void applyCachedPrintableModels(StoreyNode* node, PrintContentDownloads& downloads);
    // Rooms without printable parts leave their sets; hidden walls and objects and those
    // without printable parts leave their rooms (the shared lists stay).
    static void dropUnprintableParts(PrintRoomSets& sets);
    // Every room of the sets gets the slab under its floor.
    static void addFloorSlabs(PrintRoomSets& sets,
                              engine3D::PrintSlab::ESearch search = engine3D::PrintSlab::ESearch::Hashed);
    // The slab of one room from the first geometry of its floor; false when it has none.
    static bool addFloorSlab(RoomEntity& room,
                             engine3D::PrintSlab::ESearch search = engine3D::PrintSlab::ESearch::Hashed);
};

} // namespace core
