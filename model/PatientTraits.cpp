/*
 * Converts between the two packed bytes of a patient record and the separate fields of
 * PatientTraits, in both directions.
 */
#include "model/PatientTraits.h"

namespace {
constexpr quint8 SexFemale = 0x01; // sexAge bit 0; the age is in bits 7..1
constexpr quint8 BloodGroupMask = 0x03;
constexpr quint8 RhesusNegative = 0x04;
constexpr quint8 BloodTraitsMask = BloodGroupMask | RhesusNegative;
} // namespace

PatientTraits UnpackPatientTraits(const PatientStruct &patient)
{
    PatientTraits traits;
    traits.female = patient.sexAge & SexFemale;
    traits.age = patient.sexAge >> 1;
    traits.bloodGroup = patient.blood & BloodGroupMask;
    traits.rhesusNegative = patient.blood & RhesusNegative;
    return traits;
}

void PackPatientTraits(const PatientTraits &traits, PatientStruct &patient)
{
    const int age = qBound(0, traits.age, PatientMaxAge);
    const int group = qBound(0, traits.bloodGroup, BloodGroupCount - 1);
    // Age 35 and female give 35 << 1 | 1 = 71; unpacking takes 71 & 1 = 1 and 71 >> 1 = 35.
    patient.sexAge = quint8(age << 1 | (traits.female ? SexFemale : 0));
    // The mask clears the old group and rhesus first, since OR alone could not turn a set bit off.
    patient.blood =
        quint8((patient.blood & ~BloodTraitsMask) | group | (traits.rhesusNegative ? RhesusNegative : 0));
}
