#pragma once
// Installs the editors into the hooks of the libraries below: the input
// box's value field (ALLOCINPUTFIELD). Called from main and from the tests
// that need it.
void InstallToolkitEditors();
