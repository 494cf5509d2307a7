// The program's own texts, as the CP932 bytes the program works in (the text in each comment).
#pragma once

#include <string_view>

namespace mokuren::text {

// Mokuren MK4 16bit Ver.97.08  (the window's title at creation)
inline constexpr std::string_view kCreationTitle = "Mokuren MK4 16bit Ver.97.08";
// Mokuren MK4 16bit Ver.97.08    (the title while an archive is listed, followed by ArchivePath)
inline constexpr std::string_view kListingTitle = "Mokuren MK4 16bit Ver.97.08  ";
// err  (every archiver failure)
inline constexpr std::string_view kErrorText = "err";
// MKR9708.hlp  (the help file)
inline constexpr std::string_view kHelpFile = "MKR9708.hlp";
// ファイル名      オリジナル 　　   圧縮後 圧縮率   日付     時間  (Label1, the column header)
inline constexpr std::string_view kHeaderLabel =
    "\x83t\x83@\x83"
    "C\x83\x8B\x96\xBC      \x83I\x83\x8A\x83W\x83i\x83\x8B \x81@\x81@   \x88\xB3\x8Fk\x8C\xE3 "
    "\x88\xB3\x8Fk\x97\xA6   \x93\xFA\x95t     \x8E\x9E\x8A\xD4";
// ファイル名      オリジナル      圧縮後 圧縮率   日付     時間  (the first line of a copy)
inline constexpr std::string_view kCopyHeader =
    "\x83t\x83@\x83"
    "C\x83\x8B\x96\xBC      \x83I\x83\x8A\x83W\x83i\x83\x8B      \x88\xB3\x8Fk\x8C\xE3 "
    "\x88\xB3\x8Fk\x97\xA6   \x93\xFA\x95t     \x8E\x9E\x8A\xD4";
// Lhaﾌｧｲﾙ (*.LZH)|*.LZH|全てのﾌｧｲﾙ(*.*)|*.*|  (AddArgFiles: Save As filter)
inline constexpr std::string_view kAddFilter =
    "Lha\xCC\xA7\xB2\xD9 (*.LZH)|*.LZH|\x91S\x82\xC4\x82\xCC\xCC\xA7\xB2\xD9(*.*)|*.*|";
// Lhaﾌｧｲﾙに書込み読込み  (AddArgFiles: Save As title)
inline constexpr std::string_view kAddTitle =
    "Lha\xCC\xA7\xB2\xD9\x82\xC9\x8F\x91\x8D\x9E\x82\xDD\x93\xC7\x8D\x9E\x82\xDD";
// UnLhaﾌｧｲﾙ (*.LZH)|*.LZH|全てのﾌｧｲﾙ(*.*)|*.*|  (OPEN: Open filter)
inline constexpr std::string_view kOpenFilter =
    "UnLha\xCC\xA7\xB2\xD9 (*.LZH)|*.LZH|\x91S\x82\xC4\x82\xCC\xCC\xA7\xB2\xD9(*.*)|*.*|";
// Lhaﾌｧｲﾙを読込み  (OPEN: Open title)
inline constexpr std::string_view kOpenTitle =
    "Lha\xCC\xA7\xB2\xD9\x82\xF0\x93\xC7\x8D\x9E\x82\xDD";
// 全てのﾌｧｲﾙ(*.*)|*.*|  (the entry operations' Save As filter)
inline constexpr std::string_view kAllFilesFilter =
    "\x91S\x82\xC4\x82\xCC\xCC\xA7\xB2\xD9(*.*)|*.*|";
// ﾌｧｲﾙ(&F)
inline constexpr std::string_view kCaptionFILES = "\xCC\xA7\xB2\xD9(&F)";
// ｵｰﾌﾟﾝ(&O)
inline constexpr std::string_view kCaptionOPEN = "\xB5\xB0\xCC\xDF\xDD(&O)";
// 解凍(&F)
inline constexpr std::string_view kCaptionFREE = "\x89\xF0\x93\x80(&F)";
// 全解凍(&A)
inline constexpr std::string_view kCaptionALLF = "\x91S\x89\xF0\x93\x80(&A)";
// 削除(&D)
inline constexpr std::string_view kCaptionDEL = "\x8D\xED\x8F\x9C(&D)";
// ﾃｷｽﾄ読込(&R)
inline constexpr std::string_view kCaptionREAD = "\xC3\xB7\xBD\xC4\x93\xC7\x8D\x9E(&R)";
// 実行ﾌｧｲﾙ(&E)
inline constexpr std::string_view kCaptionMKE = "\x8E\xC0\x8Ds\xCC\xA7\xB2\xD9(&E)";
// -
inline constexpr std::string_view kCaptionNON = "-";
// 終了(&X)
inline constexpr std::string_view kCaptionEND = "\x8FI\x97\xB9(&X)";
// 編集(&E)
inline constexpr std::string_view kCaptionEDIT = "\x95\xD2\x8FW(&E)";
// 全て選択(&A)
inline constexpr std::string_view kCaptionALLSEL = "\x91S\x82\xC4\x91I\x91\xF0(&A)";
// コピー(&C)
inline constexpr std::string_view kCaptioncopy = "\x83R\x83s\x81[(&C)";
// ﾍﾙﾌﾟ(&H)
inline constexpr std::string_view kCaptionHELP = "\xCD\xD9\xCC\xDF(&H)";
// 初めに(&B)
inline constexpr std::string_view kCaptionBEGINH = "\x8F\x89\x82\xDF\x82\xC9(&B)";
// ｷ-ﾜｰﾄﾞで検索(&S)
inline constexpr std::string_view kCaptionKEYW =
    "\xB7-\xDC\xB0\xC4\xDE\x82\xC5\x8C\x9F\x8D\xF5(&S)";
// ﾊﾞｰｼﾞｮﾝ情報(&A)
inline constexpr std::string_view kCaptionVARSION =
    "\xCA\xDE\xB0\xBC\xDE\xAE\xDD\x8F\xEE\x95\xF1(&A)";
// ポップアップ
inline constexpr std::string_view kCaptionPOPUP =
    "\x83|\x83"
    "b\x83v\x83"
    "A\x83"
    "b\x83v";

}  // namespace mokuren::text
