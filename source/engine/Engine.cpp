#include "Engine.h"

#include "Coefficients.h"
#include "PortableMath.h"

#include <algorithm>
#include <cmath>

namespace vardoskquillon
{

Engine::~Engine()
{
    heldBy.handBack();
}

void Engine::prepare(double newSampleRate)
{
    heldBy.handBack();
    sampleRate = std::max(newSampleRate, 1.0);

    coefficients.gateFastDecay = decay(sampleRate, 0.003);
    coefficients.gateSlowDecay = decay(sampleRate, 0.010);
    coefficients.holdDecay = decay(sampleRate, 0.020);
    coefficients.levelDetectorStep = 1.0f - decay(sampleRate, 0.003);
    coefficients.smoothingStep = 1.0f - decay(sampleRate, 0.020);

    toneBands.prepare(sampleRate);
    drive.design(sampleRate);
    drive.reset();
    drive.characterStep = coefficients.smoothingStep;

    // Re-apply the stored settings as a first application, so the engine starts at them without a fade.
    initialised = false;
    setParameters(stored);
    reset();
}

void Engine::reset()
{
    heldBy.handBack();
    toneBands.reset(sampleRate);
    bandDynamics.reset();
    drive.reset();
    gate.reset();
    leveler.reset();
    inputGain.snap();
    makeupGain.snap();
    driveAmount.snap();
}

void Engine::setParameters(const Parameters& parameters)
{
    if (sampleRate <= 1.0)
    {
        stored = parameters;
        return;
    }

    const bool first = !initialised;
    initialised = true;
    const Parameters& old = stored;
    // The first settings also move the smoothers, so the lanes give the state back; later ones only
    // change what the lanes read.
    if (first)
        heldBy.handBack();
    unsigned changed = 0;

    if (first || parameters.toneSettings() != old.toneSettings())
        changed |= LaneState::toneSettings;
    toneBands.setTargets(parameters.toneSettings(), parameters.fullness);

    if (first || parameters.process != old.process || parameters.transients != old.transients)
    {
        const auto settings = mapDynamics(parameters.process, parameters.transients);
        bandDynamics.configure(settings, sampleRate);
        makeupGain.target = settings.makeup;
        leveler.configure(settings, sampleRate);
        changed |= LaneState::dynamicsSettings;
    }
    if (first || parameters.dirt != old.dirt)
    {
        driveAmount.target = std::clamp(parameters.dirt / 10.0f, 0.0f, 1.0f);
        changed |= LaneState::driveAmountSetting;
    }
    if (first || parameters.character != old.character)
    {
        drive.setCharacter(parameters.character);
        changed |= LaneState::characterSetting;
    }
    if (first || parameters.input != old.input)
    {
        inputGain.target = portable::exp10(parameters.input / 20.0f);
        changed |= LaneState::inputGainSetting;
    }
    if (first || parameters.gate != old.gate)
        gate.setThreshold(parameters.gate);

    stored = parameters;

    if (first)
    {
        inputGain.snap();
        makeupGain.snap();
        driveAmount.snap();
        toneBands.snapControls(sampleRate);
    }
    else if (changed != 0 && heldBy.holder != nullptr)
    {
        heldBy.holder->settingsChanged(changed);
    }
}

float Engine::processSample(float input)
{
    heldBy.handBack();
    const float k = coefficients.smoothingStep;
    toneBands.stepToneGains(k);
    inputGain.step(k);
    makeupGain.step(k);
    driveAmount.step(k);
    // The only denormal guard inside.
    driveAmount.current = settledDriveAmount(driveAmount.current, driveAmount.target);

    toneBands.stepLowMidCut(sampleRate);

    float x = gate.process(input * inputGain.current, coefficients.gateSlowDecay, coefficients.gateFastDecay);

    const BandValues bands = toneBands.split(x);
    const BandValues dynamicGains = bandDynamics.process(bands, k, coefficients.holdDecay);
    x = toneBands.removeDc(toneBands.mix(bands, dynamicGains));

    if (driveAmount.current > 0.0f)
        x = drive.process(x, driveAmount.current, coefficients.levelDetectorStep);

    x = x * makeupGain.current;
    return leveler.process(x, coefficients.holdDecay);
}

std::array<float, 8> Engine::bandGains() const
{
    return heldBy.holder == nullptr ? bandDynamics.gains() : heldBy.holder->bandGains(*this);
}

float Engine::levelerGain() const
{
    return heldBy.holder == nullptr ? leveler.cell.gain : heldBy.holder->levelerGain(*this);
}

} // namespace vardoskquillon
