#!/usr/bin/env bash
# Draws the window's skin pictures into app/skin/ with ImageMagick and the DejaVu fonts.
# The window's geometry follows from the picture sizes, so every size here is fixed on purpose.
#
#   scripts/make-skin.sh               write every picture
#   scripts/make-skin.sh --preview F   also compose the tiled window, with both dialogs, into F
set -euo pipefail
cd "$(dirname "$0")/.."

out=app/skin
mkdir -p "$out"
preview=""
if [[ ${1:-} == --preview ]]; then
    preview=${2:?file name after --preview}
fi

fonts=/usr/share/fonts/truetype/dejavu
sans="$fonts/DejaVuSans.ttf"
bold="$fonts/DejaVuSans-Bold.ttf"
condensed="$fonts/DejaVuSansCondensed-Bold.ttf"

# Palette: blue-grey charcoal panels, one warm orange accent.
bar_top='#3c4552'
bar_bottom='#20262e'
bar_light='#5d6878'
panel_top='#2a313a'
panel_bottom='#1b2027'
panel_light='#424c5a'
panel_dark='#0c0f13'
groove_dark='#111419'
groove_light='#4a5463'
text='#e7ebf0'
text_dim='#a3adbb'
accent='#f0922b'
accent_dark='#b9661a'
accent_light='#ffb765'

# No time stamps or other metadata, so the same script writes the same bytes.
save=(-strip -define png:exclude-chunks=date,time)

# Title-bar face: vertical gradient, light top edge, accent line along the bottom.
# The helpers below append ImageMagick options to the array "args".
bar() { # width
    local w=$1
    args+=(-size "${w}x30" "gradient:${bar_top}-${bar_bottom}"
        -fill "$bar_light" -draw "line 0,0 $((w - 1)),0"
        -fill "$accent_dark" -draw "line 0,29 $((w - 1)),29")
}

# A vertical groove that separates title-bar pieces.
groove() { # x
    args+=(-fill "$groove_dark" -draw "line $1,4 $1,26"
        -fill "$groove_light" -draw "line $(($1 + 1)),4 $(($1 + 1)),26")
}

# Panel background: gradient, raised bevel, heading with an accent tab and a rule under it.
panel() { # name width height heading
    local name=$1 w=$2 h=$3 heading=$4
    convert -size "${w}x${h}" "gradient:${panel_top}-${panel_bottom}" \
        -fill "$panel_light" -draw "line 0,0 $((w - 1)),0" -draw "line 0,0 0,$((h - 1))" \
        -fill "$panel_dark" -draw "line 0,$((h - 1)) $((w - 1)),$((h - 1))" \
        -draw "line $((w - 1)),0 $((w - 1)),$((h - 1))" \
        -fill "$accent" -draw "rectangle 8,7 10,19" \
        -font "$bold" -pointsize 12 -fill "$text" -annotate +16+18 "$heading" \
        -fill "$groove_dark" -draw "line 8,24 $((w - 9)),24" \
        -fill "$groove_light" -draw "line 8,25 $((w - 9)),25" \
        "${@:5}" "${save[@]}" "$out/$name.png"
}

# Image button: rounded face with a border, an optional glyph drawn by the caller, a caption.
# style: plain (blue-grey face) or accent (orange face).
button() { # name width height style caption caption-x-offset [extra draw options...]
    local name=$1 w=$2 h=$3 style=$4 caption=$5 dx=$6
    local top=$bar_top bottom=$bar_bottom edge=$panel_dark light=$bar_light ink=$text size=11
    ((w == 92)) && size=10 # the longer captions of the 92-pixel buttons
    if [[ $style == accent ]]; then
        top=$accent_light bottom=$accent_dark edge='#6b3a0e' light='#ffd4a0' ink='#1b1208'
    fi
    convert -size "${w}x${h}" "gradient:${top}-${bottom}" \
        \( -size "${w}x${h}" xc:black -fill white \
        -draw "roundrectangle 0,0 $((w - 1)),$((h - 1)) 4,4" \) \
        -alpha off -compose CopyOpacity -composite -compose Over \
        -fill none -stroke "$edge" -strokewidth 1 \
        -draw "roundrectangle 0,0 $((w - 1)),$((h - 1)) 4,4" \
        -stroke "$light" -draw "line 4,1 $((w - 5)),1" -stroke none \
        "${@:7}" \
        -font "$condensed" -pointsize "$size" -fill "$ink" -gravity center -annotate "+${dx}+0" "$caption" \
        -gravity northwest "${save[@]}" "$out/$name.png"
}

# --- main title bar ------------------------------------------------------------------------

# Logo 110 x 30: a small camera with an accent lens, and the word mark.
args=()
bar 110
groove 108
convert "${args[@]}" \
    -fill '#cfd6df' -stroke '#0e1114' -draw "roundrectangle 6,9 25,22 3,3" \
    -draw "rectangle 10,6 16,9" \
    -stroke none -fill "$panel_dark" -draw "circle 16,15 16,20" \
    -fill "$accent" -draw "circle 16,15 16,19" \
    -fill "$accent_light" -draw "circle 15,14 15,15" \
    -fill '#9fdc6a' -draw "rectangle 21,11 23,12" \
    -font "$bold" -pointsize 14 -fill "$text" -annotate +31+20 "Orvanta" \
    "${save[@]}" "$out/imgLogo.png"

args=() && bar 15 && convert "${args[@]}" "${save[@]}" "$out/imgTitleBarLeft.png"
args=() && bar 5 && convert "${args[@]}" "${save[@]}" "$out/imgTitleBarStretch.png"
args=() && bar 15 && convert "${args[@]}" "${save[@]}" "$out/imgTitleBarRight.png"

# Window buttons: the face of the bar with a light glyph; each starts with a groove.
glyph_face() { # name width [draw options...]
    local name=$1 w=$2
    args=()
    bar "$w"
    groove 0
    convert "${args[@]}" -stroke none "${@:3}" "${save[@]}" "$out/$name.png"
}
glyph_face btnHelp 27 -font "$bold" -pointsize 15 -fill "$text_dim" -annotate +9+21 "?"
glyph_face btnOptions 27 -font "$sans" -pointsize 17 -fill "$text_dim" -annotate +6+21 $'\u2699'
glyph_face btnMinimize 27 -fill "$text_dim" -draw "rectangle 9,19 18,20"
glyph_face btnQuit 29 -fill "$accent" -stroke "$accent" -strokewidth 2 \
    -draw "line 10,10 19,19" -draw "line 19,10 10,19"

# --- panel backgrounds --------------------------------------------------------------------

# The broadcast panel holds the live picture in a sunken well of 160 x 120 at (14, 32).
panel imgBGBroadcast 188 255 "Broadcast" \
    -fill "$panel_dark" -draw "rectangle 13,31 174,152" \
    -fill "$groove_light" -draw "line 13,153 175,153" -draw "line 175,31 175,153" \
    -fill '#07090b' -draw "rectangle 14,32 173,151"
panel imgBGWhosWatching 188 145 "Who's Watching"
panel imgBGHTTPStatus 188 145 "Server Status"
panel imgBGMainPro 412 285 "Web Server"
panel imgBGMainFree 412 285 "Community Page"
panel imgBGVideoSettings 412 115 "Video Settings"

# --- image buttons ------------------------------------------------------------------------

button btnSendVideo 80 24 accent "Start" 11 -fill '#1b1208' -draw "circle 14,12 14,17" \
    -fill '#d8342a' -draw "circle 14,12 14,16"
button btnStopVideo 80 24 plain "Stop" 11 -fill "$accent" -draw "rectangle 10,8 18,16"
button btnPauseVideo 80 24 plain "Pause" 11 -fill "$accent" \
    -draw "rectangle 10,7 12,17" -draw "rectangle 16,7 18,17"

# Signal bars: all lit for high quality, one lit for low.
bars() { # lit
    local i x h colour
    for i in 0 1 2 3; do
        x=$((8 + i * 4)) h=$((4 + i * 3)) colour=$groove_light
        ((i < $1)) && colour=$accent
        args+=(-fill "$colour" -draw "rectangle $x,$((18 - h)) $((x + 2)),18")
    done
}
args=() && bars 4 && button btnVidQualityHigh 92 24 plain "High Quality" 12 "${args[@]}"
args=() && bars 1 && button btnVidQualityLow 92 24 plain "Low Quality" 12 "${args[@]}"

# A small monitor, lit while the preview is on.
monitor() { # screen colour
    args+=(-fill "$text_dim" -draw "rectangle 7,6 21,16" -fill "$1" -draw "rectangle 8,7 20,15"
        -fill "$text_dim" -draw "rectangle 12,17 16,18" -draw "rectangle 10,19 18,19")
}
args=() && monitor "$accent" && button btnPreviewOn 92 24 plain "Preview On" 12 "${args[@]}"
args=() && monitor '#0b0d10' && button btnPreviewOff 92 24 plain "Preview Off" 12 "${args[@]}"
button btnVideoFormat 92 24 plain "Format" 12 -fill "$text_dim" \
    -draw "rectangle 7,7 20,17" -fill "$bar_bottom" -draw "rectangle 9,9 18,15" \
    -fill "$accent" -draw "rectangle 9,9 13,12"
button btnVideoProperties 92 24 plain "Source" 12 -fill "$text_dim" \
    -draw "rectangle 7,8 21,9" -draw "rectangle 7,12 21,13" -draw "rectangle 7,16 21,17" \
    -fill "$accent" -draw "rectangle 10,6 12,11" -draw "rectangle 16,10 18,15" \
    -draw "rectangle 11,14 13,19"
button btnStartServer 92 24 accent "Start Server" 12 -fill '#1b1208' \
    -draw "polygon 8,6 8,18 19,12"
button btnStopServer 92 24 plain "Stop Server" 12 -fill "$accent" -draw "rectangle 8,7 18,17"

# Sharing actions: open the own page (a globe), invite by e-mail (an envelope).
button Image2 112 26 plain "View My Page" 13 -fill none -stroke "$accent" -strokewidth 1.5 \
    -draw "circle 15,13 15,20" -draw "ellipse 15,13 3,7 0,360" -draw "line 8,13 22,13" \
    -stroke none
button Image3 112 26 plain "E-mail Invite" 13 -fill "$text" -stroke "$panel_dark" \
    -draw "rectangle 7,7 23,19" -fill none -stroke "$accent" -strokewidth 1.5 \
    -draw "polyline 7,7 15,14 23,7" -stroke none

# --- dialog frame (message and options windows) -------------------------------------------
# The border is 5 pixels (75 twips) wide; the title strip and the close button are 30 high.

frame_mid='#343c47'
frame_inner='#161a20'
args=() && bar 15
convert "${args[@]}" -fill "$accent" -draw "rectangle 5,12 8,17" \
    "${save[@]}" "$out/DialogTitleBarLeft.png"
args=() && bar 5 && convert "${args[@]}" "${save[@]}" "$out/DialogTitleBarStretch.png"
args=() && bar 15 && convert "${args[@]}" "${save[@]}" "$out/DialogTitleBarRight.png"
args=() && bar 30 && groove 0
convert "${args[@]}" -fill "$panel_dark" -draw "line 29,0 29,29" \
    -fill "$accent" -stroke "$accent" -strokewidth 2 -draw "line 10,10 19,19" \
    -draw "line 19,10 10,19" "${save[@]}" "$out/DialogClose.png"
# Top-left corner: the end of the title strip, with the light outer edge.
args=() && bar 5
convert "${args[@]}" -fill "$bar_light" -draw "line 0,0 0,29" \
    "${save[@]}" "$out/DialogBorderTopLeft.png"
# Edges, drawn across their width: light outer edge, face, dark inner edge (and mirrored).
convert -size 5x5 "xc:$frame_mid" -fill "$bar_light" -draw "line 0,0 0,4" \
    -fill "$frame_inner" -draw "line 4,0 4,4" "${save[@]}" "$out/DialogBorderLeftStretch.png"
convert -size 5x5 "xc:$frame_mid" -fill "$groove_light" -draw "line 0,0 0,4" \
    -fill "$panel_dark" -draw "line 4,0 4,4" "${save[@]}" "$out/DialogBorderRightStretch.png"
convert -size 5x5 "xc:$frame_mid" -fill "$groove_light" -draw "line 0,0 4,0" \
    -fill "$panel_dark" -draw "line 0,4 4,4" "${save[@]}" "$out/DialogBorderBottomStretch.png"
convert -size 5x5 "xc:$frame_mid" -fill "$bar_light" -draw "line 0,0 0,3" \
    -fill "$panel_dark" -draw "line 0,4 4,4" "${save[@]}" "$out/DialogBorderBottomLeft.png"
convert -size 5x5 "xc:$frame_mid" -fill "$groove_light" -draw "line 0,0 3,0" \
    -fill "$panel_dark" -draw "line 4,0 4,4" -draw "line 0,4 4,4" \
    "${save[@]}" "$out/DialogBorderBottomRight.png"

# --- resource file ------------------------------------------------------------------------

{
    echo '<!DOCTYPE RCC>'
    echo '<RCC version="1.0">'
    echo '    <qresource prefix="/skin">'
    for f in $(cd "$out" && ls -1 ./*.png | sed 's|^\./||' | LC_ALL=C sort); do
        echo "        <file>$f</file>"
    done
    echo '    </qresource>'
    echo '</RCC>'
} >"$out/skin.qrc"

# --- preview ------------------------------------------------------------------------------

if [[ -n $preview ]]; then
    at() { args+=("$out/$1" -geometry "+$2+$3" -composite); }
    stretch() { args+=("(" "$out/$1" -scale "$2!" ")" -geometry "+$3+$4" -composite); }
    # A dialog frame of w x h at (x, y), tiled as the window tiles it.
    dialog() { # x y w h caption
        local x=$1 y=$2 w=$3 h=$4
        args+=("(" -size "${w}x${h}" "xc:$panel_bottom")
        stretch DialogBorderLeftStretch.png "5x$((h - 5))" 0 0
        stretch DialogBorderBottomStretch.png "$((w - 10))x5" 5 $((h - 5))
        stretch DialogBorderRightStretch.png "5x$((h - 35))" $((w - 5)) 30
        at DialogBorderTopLeft.png 0 0
        at DialogBorderBottomLeft.png 0 $((h - 5))
        at DialogBorderBottomRight.png $((w - 5)) $((h - 5))
        at DialogTitleBarLeft.png 5 0
        stretch DialogTitleBarStretch.png "$((w - 65))x30" 20 0
        at DialogTitleBarRight.png $((w - 45)) 0
        at DialogClose.png $((w - 30)) 0
        args+=(-font "$bold" -pointsize 11 -fill white -annotate +22+19 "$5"
            ")" -geometry "+$x+$y" -composite)
    }
    args=(-size 600x430 xc:black)
    at imgLogo.png 0 0
    at imgTitleBarLeft.png 110 0
    stretch imgTitleBarStretch.png 350x30 125 0
    at imgTitleBarRight.png 475 0
    at btnHelp.png 490 0
    at btnOptions.png 517 0
    at btnMinimize.png 544 0
    at btnQuit.png 571 0
    args+=(-font "$bold" -pointsize 11 -fill "$text" -annotate +127+19 "Orvanta WebCam  v1.2.53")
    at imgBGBroadcast.png 0 30
    at imgBGHTTPStatus.png 0 285
    at imgBGMainPro.png 188 30
    at imgBGVideoSettings.png 188 315
    at btnSendVideo.png 9 220
    at btnPauseVideo.png 99 220
    at btnVidQualityHigh.png 198 380
    at btnVideoFormat.png 298 380
    at btnVideoProperties.png 398 380
    at btnPreviewOn.png 498 380
    at btnStartServer.png 200 270
    at Image2.png 200 300
    at Image3.png 320 300
    dialog 116 130 368 170 "Additional Options"
    convert "${args[@]}" "${save[@]}" "$preview"
fi
