#include "MapEditorForm.h"

namespace Corvanth
{

void MapEditorForm::ApplyPropertyType() {}
void MapEditorForm::UpdatePropertyEditor() {}
void MapEditorForm::OnScriptNameChanged() {}
void MapEditorForm::OnWarpMapChanged() {}
void MapEditorForm::OnWarpXChanged() {}
void MapEditorForm::OnWarpYChanged() {}
void MapEditorForm::OnWarpZChanged() {}
void MapEditorForm::OnGuildHallChanged() {}
void MapEditorForm::OnHouseChanged() {}
void MapEditorForm::OnLightRChanged() {}
void MapEditorForm::OnLightGChanged() {}
void MapEditorForm::OnLightBChanged() {}
void MapEditorForm::OnLightRadiusChanged() {}
void MapEditorForm::OnParticlesChanged() {}

} // namespace Corvanth
