/*
 * Keeps the edit-section table as one vector built on first use and finds rows in it by control
 * number. The sections are listed in display order, and their rows in the order the layout stacks
 * them. Each row is an aggregate whose trailing values follow SectionRow's field order. FindRow
 * walks every row and maps the derived numbers of radios, value labels and up-downs back to the
 * row that owns them.
 */
#include "video-editor/window/section_table.h"

#include "video-editor/window/control_ids.h"

namespace {

// The radio captions are in the order of the radio numbers id, id + 1, id + 2. That index is what
// StoreSettingValue casts to the blur shape.
const wchar_t* const kBlurShapes[] = {L"Эллипс", L"Круг", L"Прямоугольник"};

// Positional values fill SectionRow in order: id, minimum, maximum, unit or format, lines,
// choices, second id, second label. For example, "0, 0, 0, nullptr, 3" on a hint means no control
// number and three lines of text.
std::vector<Section> MakeSections() {
    return {
        {L"Обрезка по времени (trim)",
         {
             {RowKind::Hint,
              L"Двигайте жёлтые маркеры на таймлайне внизу, затем «Оставить выделенное» (уйдут края) "
              L"или «Вырезать выделенное» (уйдёт середина). Так можно несколько раз; вырезанное на "
              L"таймлайне темнеет.",
              0, 0, 0, nullptr, 3},
             {RowKind::Readout, L"—", kIdSelectionReadout, 0, 0, nullptr, 2},
             {RowKind::Button, L"Оставить выделенное (обрезать края)", kIdKeepSelection},
             {RowKind::Button, L"Вырезать выделенное", kIdCutSelection},
             {RowKind::Button, L"Воспроизвести", kIdPlay},
             {RowKind::Button, L"Сбросить (весь ролик)", kIdResetPieces},
         }},
        {L"Обрезка кадра (crop)",
         {
             {RowKind::Check, L"Включить обрезку", kIdCropEnabled},
             {RowKind::Combo, L"Формат:", kIdAspect, 0, 8},
             {RowKind::Readout, L"—", kIdCropReadout, 0, 0, nullptr, 1},
             {RowKind::Button, L"Сбросить рамку", kIdResetCrop},
         }},
        {L"Рамка",
         {
             {RowKind::Check, L"Включить рамку", kIdBorderEnabled},
             {RowKind::Colour, L"Цвет:", kIdBorderColor},
             {RowKind::Number, L"Толщина:", kIdBorderThickness, 1, 100, L"пкс"},
             {RowKind::Number, L"Отступ:", kIdBorderOffset, 0, 500, L"пкс"},
         }},
        {L"Размытие (blur)",
         {
             {RowKind::Check, L"Включить размытие", kIdBlurEnabled},
             {RowKind::Radios, L"Форма:", kIdBlurEllipse, 0, 2, nullptr, 1, kBlurShapes},
             {RowKind::Track, L"Сила:", kIdBlurStrength, 1, 100, L"%d%%"},
             {RowKind::Track, L"Растушёвка:", kIdBlurFeather, 0, 200, L"%d"},
             {RowKind::Hint, L"Тяните область мышью на превью. Размытие видно сразу на кадре.", 0, 0, 0,
              nullptr, 1},
         }},
        {L"Цветокоррекция и аудио",
         {
             {RowKind::Check, L"Чёрно-белое", kIdGrayscale},
             {RowKind::Check, L"Убрать звуковую дорожку", kIdAudioOff},
             {RowKind::Track, L"Яркость:", kIdBrightness, -100, 100, L"%d"},
             {RowKind::Track, L"Контраст:", kIdContrast, -100, 100, L"%d"},
             {RowKind::Button, L"Сбросить яркость/контраст", kIdResetColour},
         }},
        {L"Подпись (текст)",
         {
             {RowKind::Check, L"Включить подпись", kIdCaptionEnabled},
             {RowKind::Edit, L"Текст:", kIdCaptionText},
             {RowKind::Combo, L"Шрифт:", kIdCaptionFont},
             {RowKind::Number, L"Размер шрифта:", kIdCaptionFontSize, 6, 1000, L"пкс"},
             {RowKind::Number, L"Поворот:", kIdCaptionAngle, -360, 360, L"°"},
             {RowKind::Colour, L"Цвет текста:", kIdCaptionColor},
             {RowKind::Check, L"Включить подложку", kIdCaptionBackground},
             {RowKind::Colour, L"Цвет подложки:", kIdCaptionBackgroundColor},
             {RowKind::Track, L"Прозрачность подложки:", kIdCaptionBackgroundOpacity, 0, 100, L"%d%%"},
             {RowKind::Hint,
              L"Перетаскивайте подпись мышью, тяните за углы — размер, за верхний кружок — поворот.", 0, 0,
              0, nullptr, 2},
         }},
        {L"Водяной знак",
         {
             {RowKind::Check, L"Включить водяной знак", kIdWatermarkEnabled},
             {RowKind::Edit, L"Текст:", kIdWatermarkText},
             {RowKind::Colour, L"Цвет:", kIdWatermarkColor},
             {RowKind::Number, L"Размер:", kIdWatermarkFontSize, 6, 1000, L"пкс"},
             {RowKind::Number, L"Поворот:", kIdWatermarkAngle, -360, 360, L"°"},
             {RowKind::Track, L"Прозрачность:", kIdWatermarkOpacity, 0, 100, L"%d%%"},
             {RowKind::Number, L"Отступ между повторами:", kIdWatermarkGap, 0, 2000, L"пкс"},
             {RowKind::Hint, L"Знак повторяется по всему кадру. По умолчанию повёрнут на 45°.", 0, 0, 0,
              nullptr, 1},
         }},
        {L"Логотип",
         {
             {RowKind::Check, L"Включить логотип", kIdLogoEnabled},
             {RowKind::PathButton, L"Файл (PNG/SVG):", kIdLogoPath, 0, 0, nullptr, 1, nullptr, kIdChooseLogo,
              L"Выбрать…"},
             {RowKind::Track, L"Прозрачность:", kIdLogoOpacity, 0, 100, L"%d%%"},
             {RowKind::Hint,
              L"Поддержка PNG с прозрачностью и SVG. Перетаскивайте мышью, тяните за углы — размер.", 0, 0,
              0, nullptr, 2},
         }},
    };
}

}  // namespace

// A function-local static is built once, on the first call. The rows it holds live for the whole
// program, so the pointers FindRow and the layout keep never dangle.
const std::vector<Section>& EditSections() {
    static const std::vector<Section> sections = MakeSections();
    return sections;
}

const SectionRow* FindRow(int id) {
    for (const Section& section : EditSections()) {
        for (const SectionRow& row : section.rows) {
            // Hint rows carry number 0 and make no control, so they are passed over.
            if (row.id == 0) continue;
            // For the path row, secondId is the number of its push button, so a click on that
            // button finds the same row.
            if (row.id == id || row.secondId == id) return &row;
            // A radio row owns its own number and the next two. Asking for the second or third
            // radio therefore returns this row.
            if (row.kind == RowKind::Radios && id > row.id && id <= row.id + 2) return &row;
            // A trackbar's value label is numbered kValueLabelOffset above the trackbar itself.
            if (row.kind == RowKind::Track && id == row.id + kValueLabelOffset) return &row;
            // A number field's up-down control is numbered kUpDownOffset above the edit.
            if (row.kind == RowKind::Number && id == row.id + kUpDownOffset) return &row;
        }
    }
    // Numbers belonging to no row, such as the panels or the section boxes, give null.
    return nullptr;
}
