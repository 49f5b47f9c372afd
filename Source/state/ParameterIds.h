/*
 * Names every parameter ID as a string constant. The parameter table, the saved-state code and the
 * LV2 monitoring export all refer to parameters through these.
 */
#pragma once

/** The parameter IDs: saved in projects and used by hosts for automation, so never renamed. */
namespace ParameterIds
{
inline constexpr auto attack = "attack";
inline constexpr auto release = "release";
inline constexpr auto release2 = "release2";
inline constexpr auto asymMode = "asymMode";
inline constexpr auto release2Mix = "release2Mix";
inline constexpr auto mix = "mix";
inline constexpr auto outGain = "outGain";
inline constexpr auto chLink = "chLink";
// valueOfWord maps "off" typed for this ID to the parameter's minimum.
inline constexpr auto lowCut = "lowCut";
inline constexpr auto scSource = "scSource";
inline constexpr auto midToSide = "midToSide";
inline constexpr auto scTrim = "scTrim";
inline constexpr auto attackDomain = "attackDomain";
inline constexpr auto releaseDomain = "releaseDomain";
inline constexpr auto rmsTime = "rmsTime";
inline constexpr auto rmsBlend = "rmsBlend";
inline constexpr auto oversampling = "oversampling";
inline constexpr auto centerToSC = "centerToSC";
inline constexpr auto lfeToSC = "lfeToSC";
inline constexpr auto lookahead = "lookahead";
// Every saved state stores this as 0, and only the plug-in's own restores keep its current value.
inline constexpr auto listen = "listen";
inline constexpr auto autoMakeup = "autoMakeup";
} // namespace ParameterIds
