// The parse steps of the MQO reader: the scanner's tokens route every value
// to a field of a work record by the mode that the keywords set, and line
// ends commit the work records to the model. Nothing here draws, so the
// whole text side of a load runs without an OpenGL context.
#pragma once

#include <cstddef>
#include <string>

#include "models/MQOModel.h"
#include "models/MQOScanner.h"

class MQOReader {
public:
    // The model receives what the load builds, through its building
    // operations; SetDisplayList is left to the caller.
    explicit MQOReader(MQOModel* target);

    // LoadInit, then the scanner over the whole text. 0 at "Eof" or at the
    // end of the text, -1 when a rule fails the load (after any message of
    // the rule itself; the caller prints the load error line).
    int Read(const char* text, size_t size);

    // The scanner: runs every token through its rule's action.
    int yylex();

    // The parse steps.
    void LoadInit();
    void CleanMaterial();
    void CleanObject();
    bool PushStack(char c);   // false when the stacks are full
    char PopStack();          // '?' when no bracket is open
    void setValue(float value);
    void setValueMaterial(float value);
    void setValueObject(float value);
    void setText(const std::string& text);
    void newline();
    void Clean();

    static const int maxstack = 10;

    // Reader state: the work records and the bracket stacks.
    MQOModel* model;
    _material mat;
    float vertex[3];
    _facef face;
    _Object object;
    int mode;
    char stack[maxstack];
    int modestack[maxstack];
    int stackpos;
    int ArrayCount;
    int Flag;
    int V_F_flag;
    float version;
    int Header, format, MaterialNum;

private:
    MQOScanner scanner;
};
