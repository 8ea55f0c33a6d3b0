/*
 * Turns the tokens of an MQO text into calls on a model, as a state machine. A keyword sets the
 * mode, an opening bracket saves it on a stack, and a number is routed first by the outermost
 * saved mode (2 for a material chunk, 3 for an object) and then by the current mode. Values gather
 * in work records that are reused from line to line, and a line end hands a record to the model if
 * its line held a value. Read resets this state first, so a reader can be used again, but it does
 * not empty the model.
 */
#include "models/MQOReader.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Fields of the work records, by how many values they hold. Further values
// of a keyword are ignored.
const int kColValues = 4;
const int kIndexValues = 4;
// Four u and four v values, which the text gives in turn.
const int kUVValues = 8;
const int kXYZValues = 3;

// A value truncated toward zero, held within int's range so that a huge
// number in the file cannot overflow the conversion.
int Truncate(float value) {
    // NaN would fail both range tests below and reach the cast, which is undefined for it.
    if (std::isnan(value)) return 0;
    // As a float this limit is 2147483648, so the values that pass it do fit an int.
    if (value >= 2147483647.0f) return INT_MAX;
    if (value <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(value);
}

// The digits that end a keyword such as "vertex 8", saturating at INT_MAX.
int TrailingDigits(const MQOToken& tok, size_t prefix) {
    // For "vertex 8" the prefix is 7 and the result 8. The scanner has already made sure that only
    // digits follow the prefix. Testing after each digit keeps n far below the limit of long long.
    long long n = 0;
    for (size_t i = prefix; i < tok.length; ++i) {
        n = n * 10 + (tok.text[i] - '0');
        if (n > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(n);
}

// Textures lie beside the model only, and a quoted name may hold any byte:
// a name with a directory part, a drive or stream colon, or the parent
// directory would reach elsewhere, and one with a NUL byte would open a file
// other than the one it names.
bool NamesAFileBesideTheModel(const std::string& name) {
    // The explicit length of 4 puts the NUL byte into the set, where a plain literal would end
    // before it. The parent directory needs its own test because its name contains no separator.
    return name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos && name != "..";
}

void SetColours(float* dst, const float* col, float factor) {
    for (int i = 0; i < 4; ++i) dst[i] = col[i] * factor;
}

}  // namespace

// The scanner stays empty until Read gives it a text.
MQOReader::MQOReader(MQOModel* target) : model(target), scanner(nullptr, 0) { LoadInit(); }

int MQOReader::Read(const char* text, size_t size) {
    scanner = MQOScanner(text, size);
    LoadInit();
    return yylex();
}

int MQOReader::yylex() {
    for (;;) {
        MQOToken tok = scanner.Next();
        switch (tok.rule) {
            case MQO_TOK_END:
                // The end of the input closes the file as "Eof" does.
                Clean();
                return 0;
            case MQO_TOK_BLANKS: break;
            case MQO_TOK_LINEEND: newline(); break;
            case MQO_TOK_HEADER: Header = 1; break;
            case MQO_TOK_FORMAT_TEXT: format = 1; break;
            case MQO_TOK_FORMAT_COMPRESS: return -1;
            case MQO_TOK_VERSION: {
                // The token is not NUL-terminated, so its number is copied out before strtod sees
                // it. "Ver 1.0" leaves "1.0", the one version value accepted.
                std::string number(tok.text + 4, tok.length - 4);
                version = static_cast<float>(std::strtod(number.c_str(), nullptr));
                if (version != 1.0f) {
                    printf("LoadMQO:unsupported version\n");
                    return -1;
                }
                break;
            }
            case MQO_TOK_SCENE: mode = 1; break;
            case MQO_TOK_MATERIAL:
                // The number 9 is the length of "Material " with its blank, as 7 and 5 are for
                // "vertex " and "face ".
                MaterialNum = TrailingDigits(tok, 9);
                CleanMaterial();
                mode = 2;
                break;
            case MQO_TOK_COL:
            case MQO_TOK_DIF:
            case MQO_TOK_AMB:
            case MQO_TOK_EMI:
            case MQO_TOK_SPC:
            case MQO_TOK_POWER:
            // Relies on the token rules and the modes running in the same order: MQO_TOK_TEX is 15
            // and MQO_TOK_COL 9, so the mode is 17, the one setText expects. The object keywords
            // below map to 21 through 25 in the same way.
            case MQO_TOK_TEX: mode = 11 + (tok.rule - MQO_TOK_COL); break;
            case MQO_TOK_OBJECT:
                mode = 3;
                CleanObject();
                break;
            case MQO_TOK_COLOR:
            case MQO_TOK_COLOR_TYPE:
            case MQO_TOK_SCALE:
            case MQO_TOK_ROTATION:
            case MQO_TOK_TRANSLATION: mode = 21 + (tok.rule - MQO_TOK_COLOR); break;
            case MQO_TOK_VERTEX:
                mode = 26;
                // The object is created here, with the placement read so far, so that the vertices
                // and faces that follow have an object to join.
                model->AddObject(&object);
                model->SetVertex(TrailingDigits(tok, 7));
                break;
            case MQO_TOK_FACE:
                mode = 27;
                model->SetFace(TrailingDigits(tok, 5));
                break;
            case MQO_TOK_V: mode = 31; break;
            case MQO_TOK_M: mode = 32; break;
            case MQO_TOK_UV: mode = 33; break;
            case MQO_TOK_EOF: Clean(); return 0;
            case MQO_TOK_OPEN_BRACE:
            case MQO_TOK_OPEN_PAREN:
                if (!PushStack(tok.text[0])) return -1;
                break;
            case MQO_TOK_CLOSE_BRACE: {
                char c = PopStack();
                // A bracket of the other kind or an empty stack, which gives '?', fails the load.
                if (c != '{') {
                    printf("LoadMQO:cannot find \"{\" :%c \n", c);
                    return -1;
                }
                break;
            }
            case MQO_TOK_CLOSE_PAREN: {
                char c = PopStack();
                if (c != '(') {
                    printf("LoadMQO:cannot find \"(\" :%c \n", c);
                    return -1;
                }
                break;
            }
            case MQO_TOK_NUMBER: {
                std::string number(tok.text, tok.length);
                setValue(std::strtof(number.c_str(), nullptr));
                break;
            }
            case MQO_TOK_QUOTED: setText(std::string(tok.text + 1, tok.length - 2)); break;
            // Clearing the mode keeps the numbers after an unknown word out of the field that an
            // earlier keyword chose.
            default: mode = 0; break;  // a word the reader does not know
        }
    }
}

void MQOReader::LoadInit() {
    CleanMaterial();
    CleanObject();
    ArrayCount = 0;
    Flag = 0;
    V_F_flag = 0;
    stackpos = 0;
    mode = 0;
    version = 0;
    Header = 0;
    format = 0;
    MaterialNum = 0;
}

void MQOReader::CleanMaterial() {
    for (int i = 0; i < 4; ++i) mat.col[i] = mat.dif[i] = mat.amb[i] = mat.emi[i] = mat.spc[i] = 0;
    mat.power = 0;
    mat.texture = 0;
    mat.hasTexture = false;
    mat.textureName.clear();
}

void MQOReader::CleanObject() {
    for (int i = 0; i < 3; ++i) vertex[i] = 0;
    face = _facef{};
    for (int i = 0; i < 3; ++i) {
        object.color[i] = 0;
        object.translation[i] = 0;
        object.rotation[i] = 0;
        // An object that gives no scale keeps its size; 0 would collapse it.
        object.scale[i] = 1;
    }
    object.color_type = 0;
}

bool MQOReader::PushStack(char c) {
    if (stackpos >= maxstack) return false;
    stack[stackpos] = c;
    // The mode is saved for routing and is not restored when the bracket closes.
    modestack[stackpos] = mode;
    ++stackpos;
    return true;
}

char MQOReader::PopStack() {
    // The next bracketed list on the same line, such as UV after V, must fill its fields from the
    // first one again.
    ArrayCount = 0;
    if (stackpos <= 0) return '?';
    --stackpos;
    return stack[stackpos];
}

void MQOReader::setValue(float value) {
    if (stackpos == 0) return;
    // The outermost bracket tells which chunk the number lies in; numbers in other chunks, such as
    // a scene, are dropped.
    if (modestack[0] == 2) {
        setValueMaterial(value);
    } else if (modestack[0] == 3) {
        setValueObject(value);
    }
}

void MQOReader::setValueMaterial(float value) {
    // Any number in the chunk marks the line as a material, even one whose keyword is unknown.
    Flag = 1;
    switch (mode) {
        case 11:
            if (ArrayCount < kColValues) mat.col[ArrayCount++] = value;
            break;
        // Multiplies the colour read so far, so col must come earlier on the line. A col of 0.8
        // 0.4 0.2 1 with a factor of 0.5 gives 0.4 0.2 0.1 0.5, alpha included.
        case 12: SetColours(mat.dif, mat.col, value); break;
        case 13: SetColours(mat.amb, mat.col, value); break;
        case 14: SetColours(mat.emi, mat.col, value); break;
        case 15: SetColours(mat.spc, mat.col, value); break;
        // A file power of 5 becomes 9.
        case 16: mat.power = value * 180 / 100; break;
        default: break;
    }
}

void MQOReader::setValueObject(float value) {
    float* xyz = nullptr;
    switch (mode) {
        case 21: xyz = object.color; break;
        case 22: object.color_type = Truncate(value); break;
        case 23: xyz = object.scale; break;
        case 24: xyz = object.rotation; break;
        case 25: xyz = object.translation; break;
        case 26:
            xyz = vertex;
            V_F_flag = 1;
            break;
        case 27:
            // The leading number of a face line is its vertex count; V, M and UV then switch the
            // mode for the rest of the line.
            face.num = Truncate(value);
            V_F_flag = 1;
            break;
        case 31:
            if (ArrayCount < kIndexValues) face.index[ArrayCount++] = Truncate(value);
            break;
        case 32: face.material = Truncate(value); break;
        case 33:
            if (ArrayCount < kUVValues) {
                // Even positions are u and odd ones v, so the fifth value, at position 4, goes to
                // u[2].
                if (ArrayCount % 2 == 0) {
                    face.u[ArrayCount / 2] = value;
                } else {
                    face.v[ArrayCount / 2] = value;
                }
                ++ArrayCount;
            }
            break;
        default: break;
    }
    // Shared by all the three-value fields; a fourth value is ignored.
    if (xyz != nullptr && ArrayCount < kXYZValues) xyz[ArrayCount++] = value;
}

void MQOReader::setText(const std::string& text) {
    // Other quoted names, such as those of materials and objects, arrive in another mode and are
    // ignored. A refused texture name leaves the material without a texture and does not fail the
    // load.
    if (mode == 17 && NamesAFileBesideTheModel(text)) mat.textureName = text;
}

void MQOReader::newline() {
    if (stackpos == 0) return;
    if (modestack[0] == 2) {
        // The flag keeps the line that opens the chunk from adding an empty material.
        if (Flag == 1) model->AddMaterial(&mat);
        mode = 0;
        // Fields that the next line omits keep this line's values, except the texture, which must
        // not pass to the next material.
        mat.textureName.clear();
        Flag = 0;
    } else if (modestack[0] == 3) {
        // The innermost open bracket tells a vertex line from a face line, as the brackets of V, M
        // and UV are closed by the end of the line.
        int inner = modestack[stackpos - 1];
        if (inner == 26) {
            if (V_F_flag == 1) model->AddVertex(vertex);
            V_F_flag = 0;
        } else if (inner == 27) {
            if (V_F_flag == 1) model->AddFace(&face);
            // V, M or UV has changed the mode, and the next line must begin with its vertex count
            // again.
            mode = 27;
            V_F_flag = 0;
        }
    }
    ArrayCount = 0;
}

void MQOReader::Clean() {}
