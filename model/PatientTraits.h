#pragma once

// The facts of the thermometer's patient record that share its bytes 128
// and 129 (sexAge, blood). The settings editor and the logger simulator
// both go through these two functions, so that the bit layout has one home.

#include "model/VialtoDataStruct.h"

constexpr int PatientMaxAge = 127; // seven bits
constexpr int BloodGroupCount = 4; // 0(I), A(II), B(III), AB(IV)

struct PatientTraits
{
    bool female = false;
    int age = 0;        // years, 0..PatientMaxAge
    int bloodGroup = 0; // 0 "0(I)", 1 "A(II)", 2 "B(III)", 3 "AB(IV)"
    bool rhesusNegative = false;
};

PatientTraits UnpackPatientTraits(const PatientStruct &patient);
// Writes sexAge and blood; bits 7..3 of blood stay as read. An age or a
// group outside its range is clamped, so that it never spills into the
// neighbouring bits.
void PackPatientTraits(const PatientTraits &traits, PatientStruct &patient);
