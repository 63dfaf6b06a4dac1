/*
 * Fills the message models from a JSON dictionary, copying each entry into its field unconverted.
 * A model with nested models builds them with infoWithDict on the sub-entry, so one call on the
 * top model fills the whole tree. Each override runs the base class's initWithDict before it sets
 * its own fields.
 */
#include "Notivo/InApp/OLPADModel.h"

namespace notivo {

void OLPActionModel::initWithDict(const nlohmann::json& dict) {
  OLPBaseModel::initWithDict(dict);
  setImageurl(entry(dict, "imageurl"));
  setWidth(entry(dict, "width"));
  setHeight(entry(dict, "height"));
  setAction_type(entry(dict, "action_type"));
  setUrl(entry(dict, "url"));
  setActivity(entry(dict, "activity"));
}

void OLPCustomButtonModel::initWithDict(const nlohmann::json& dict) {
  OLPBaseModel::initWithDict(dict);
  setAction_type(entry(dict, "action_type"));
  setUrl(entry(dict, "url"));
  setActivity(entry(dict, "activity"));
}

void OLPPlainTextModel::initWithDict(const nlohmann::json& dict) {
  OLPBaseModel::initWithDict(dict);
  setTitle(entry(dict, "title"));
  setContent(entry(dict, "content"));
  setButton_text(entry(dict, "button_text"));
  setAction_type(entry(dict, "action_type"));
  setUrl(entry(dict, "url"));
  setActivity(entry(dict, "activity"));
}

void OLPPolicyModel::initWithDict(const nlohmann::json& dict) {
  OLPBaseModel::initWithDict(dict);
  setShow_type(entry(dict, "show_type"));
  setShow_times(entry(dict, "show_times"));
  setStart_time(entry(dict, "start_time"));
  setExpire_time(entry(dict, "expire_time"));
}

void OLPMsgInfoModel::initWithDict(const nlohmann::json& dict) {
  OLPBaseModel::initWithDict(dict);
  setDisplay_button(entry(dict, "display_button"));
  setDisplay_name(entry(dict, "display_name"));
  setDisplay_time(entry(dict, "display_time"));
  setSkip_backgroundcolor(entry(dict, "skip_backgroundcolor"));
  setSkip_fontcolor(entry(dict, "skip_fontcolor"));
  // The pointer from infoWithDict is dereferenced untested: a missing "image" must still give a
  // model, one whose fields are null. The setter takes the model by value, so the parent holds its
  // own copy and the shared one can go.
  setImage(*OLPActionModel::infoWithDict(entry(dict, "image")));
  setBottom_image(*OLPActionModel::infoWithDict(entry(dict, "bottom_image")));
  setCustom_button(*OLPCustomButtonModel::infoWithDict(entry(dict, "custom_button")));
  setPlain_text(*OLPPlainTextModel::infoWithDict(entry(dict, "plain_text")));
}

void OLPADModel::initWithDict(const nlohmann::json& dict) {
  OLPBaseModel::initWithDict(dict);
  setMsg_id(entry(dict, "msg_id"));
  setMsg_type(entry(dict, "msg_type"));
  setMsg_info(*OLPMsgInfoModel::infoWithDict(entry(dict, "msg_info")));
  // A policy that is no dictionary, such as the text "none", also ends as a model with null
  // fields, so readers can walk down the tree without checks.
  setPolicy(*OLPPolicyModel::infoWithDict(entry(dict, "policy")));
  setCheck_num(entry(dict, "check_num"));
}

}  // namespace notivo
