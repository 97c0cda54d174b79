#pragma once
// Installs the editors into the hooks of the libraries below: the input
// box's value field (ALLOCINPUTFIELD), the tool bars' comment box
// (ALLOCTOOLBAREDIT and its text hooks) and their drop-down button
// (ATTACHTOOLBARCOMBO). Called from main and from the tests
// that need it.
void InstallToolkitEditors();
