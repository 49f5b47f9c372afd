#pragma once

#include "EnvDomain.h"
#include "ListenMode.h"

/** The parameter values one block is processed with, read once at its start. */
struct BlockSettings
{
    float mix = 0.8f;         // wet share, 0..1
    float release2Mix = 0.1f; // weight of the second follower, 0..1
    float link = 0.0f;        // channel link, 0..1
    float outLin = 1.0f;      // output gain, linear
    float trimLin = 1.0f;     // detector input trim, linear
    EnvDomain attackDomain = EnvDomain::Linear;
    EnvDomain releaseDomain = EnvDomain::Db;
    bool asym = false;
    bool midToSide = false;
    bool useCentre = true;
    bool useLfe = false;
    bool externalSidechain = false; // "Ext" selected
    float rmsBlendAmount = 0.0f;    // 0..1
    float rmsTimeMs = 0.0f;
    int oversamplingMode = 0;
    float lookaheadMs = 0.0f; // audio delay against the detector, 0..maxLookaheadMs
    ListenMode listen = ListenMode::Off;

    bool rmsActive() const noexcept { return rmsTimeMs > 0.0f && rmsBlendAmount > 0.0f; }
};
