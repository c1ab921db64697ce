pragma Singleton
import QtQuick

// Colours, type and glyphs shared by every screen.
QtObject {
    readonly property color gold: "#B89149"
    readonly property color page: "#F7F3EA"
    readonly property color ink: "#14110D"
    readonly property color inkSoft: "#5C5347"
    readonly property color card: "#FFFFFF"
    readonly property color shield: "#0D0B08"
    readonly property color bannerCard: Qt.rgba(0x16 / 255, 0x12 / 255, 0x0B / 255, 0.93)
    readonly property color error: "#B3261E"

    readonly property string fontFamily: "PingFang SC"
    readonly property string iconFamily: "Material Icons"

    // Material Icons code points
    readonly property string glyphShield: "\ue32a"
    readonly property string glyphUpdate: "\ue923"
    readonly property string glyphMaintenance: "\ue869"
    readonly property string glyphDelete: "\ue872"
    // The empty learning archive: a stack of pictures.
    readonly property string glyphArchiveEmpty: "\ue413"
    // The player
    readonly property string glyphPlay: "\ue037"
    readonly property string glyphPause: "\ue034"
    readonly property string glyphBack: "\ue5c4"
    readonly property string glyphFullScreen: "\ue5d0"
    readonly property string glyphFullScreenExit: "\ue5d1"
    readonly property string glyphVolume: "\ue050"
    readonly property string glyphVolumeOff: "\ue04f"
    readonly property string glyphBrightness: "\ue1ae"
    readonly property string glyphWarning: "\ue002"
    readonly property string glyphError: "\ue001"
    readonly property string glyphForum: "\ue0bf"
    readonly property string glyphLock: "\ue897"
    readonly property string glyphPlayCircle: "\ue039"
    readonly property string glyphChevron: "\ue5cc"
    readonly property string glyphCheck: "\ue5ca"
    readonly property string glyphStar: "\ue838"
    readonly property string glyphStarOutline: "\ue83a"
    readonly property string glyphThumbUp: "\ue8dc"
    readonly property string glyphBookmark: "\ue866"
    readonly property string glyphHandout: "\ue873"
    readonly property string glyphPerson: "\ue7fd"
    readonly property string glyphDanmaku: "\ue0b7"
    readonly property string glyphSend: "\ue163"
    readonly property string glyphClose: "\ue5cd"

    // The glyph of an action's outcome flashed over the video. Outcomes name their glyph by
    // a code point of a newer icon font than the installed one; each maps to the nearest
    // icon the installed font has.
    function feedbackGlyph(codePoint: int): string {
        switch (codePoint) {
        case 0xF712: return "\ue001"   // an error
        case 0xF800: return "\uef64"   // submitted, the outcome follows
        case 0xE556: return "\uea0a"   // held for moderation
        case 0xF0147: return "\ue163"  // danmaku sent
        case 0xF7E5: return "\ue8af"   // question asked
        case 0xF79D: return "\ue0bf"   // discussion posted
        case 0xF635: return "\ue599"   // bookmark kept or changed
        case 0xF696: return "\ue92e"   // deleted
        case 0xF008D: return "\ue412"  // capturing
        default: return "\ue86c"       // done
        }
    }
}
