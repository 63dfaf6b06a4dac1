/*
 * Declares the message models as a tree held by value: a message owns its content and its policy,
 * and the content owns two images, a button and a text card. Simple fields are raw JSON, generated
 * by one macro, so a wrong type or a missing entry is kept rather than refused. Turning a value
 * into a number, text or date is left to whoever reads it.
 */
#pragma once

#include <nlohmann/json.hpp>

#include "Notivo/InApp/OLPBaseModel.h"

// The in-app message models: one message (OLPADModel) with what it shows (OLPMsgInfoModel) and
// when (OLPPolicyModel). Every field keeps the JSON value as sent; accessors follow the JSON keys.
namespace notivo {

// Generates one field: a JSON member that is null until set, a getter returning a reference into
// the model, and a setter that moves its argument in. The expansion ends under private:, so
// whatever is declared after a use is private until the next access label.
#define OLP_MODEL_FIELD(name, setter)                                             \
 public:                                                                    \
  const nlohmann::json& name() const { return name##_; }                   \
  void setter(nlohmann::json value)     { name##_ = std::move(value); }    \
                                                                            \
 private:                                                                   \
  nlohmann::json name##_;

// An image and what tapping it does.
class OLPActionModel : public OLPModel<OLPActionModel> {
 public:
  void initWithDict(const nlohmann::json& dict) override;
  OLP_MODEL_FIELD(imageurl, setImageurl)
  OLP_MODEL_FIELD(width, setWidth)
  OLP_MODEL_FIELD(height, setHeight)
  OLP_MODEL_FIELD(action_type, setAction_type)
  OLP_MODEL_FIELD(url, setUrl)
  OLP_MODEL_FIELD(activity, setActivity)
};

// A button's action, read from the same three keys that the image and the text card use for
// theirs.
class OLPCustomButtonModel : public OLPModel<OLPCustomButtonModel> {
 public:
  void initWithDict(const nlohmann::json& dict) override;
  OLP_MODEL_FIELD(action_type, setAction_type)
  OLP_MODEL_FIELD(url, setUrl)
  OLP_MODEL_FIELD(activity, setActivity)
};

// A text card.
class OLPPlainTextModel : public OLPModel<OLPPlainTextModel> {
 public:
  void initWithDict(const nlohmann::json& dict) override;
  OLP_MODEL_FIELD(title, setTitle)
  OLP_MODEL_FIELD(content, setContent)
  OLP_MODEL_FIELD(button_text, setButton_text)
  OLP_MODEL_FIELD(action_type, setAction_type)
  OLP_MODEL_FIELD(url, setUrl)
  OLP_MODEL_FIELD(activity, setActivity)
};

// When and how often a message is shown; times are date texts (OLPADTool).
class OLPPolicyModel : public OLPModel<OLPPolicyModel> {
 public:
  // A start_time that is missing or no text is stored as it came; OLPADTool::isValidWithStartTime
  // then finds no date in it and answers false.
  void initWithDict(const nlohmann::json& dict) override;
  OLP_MODEL_FIELD(show_type, setShow_type)
  OLP_MODEL_FIELD(show_times, setShow_times)
  OLP_MODEL_FIELD(start_time, setStart_time)
  OLP_MODEL_FIELD(expire_time, setExpire_time)
};

// What a message shows.
class OLPMsgInfoModel : public OLPModel<OLPMsgInfoModel> {
 public:
  void initWithDict(const nlohmann::json& dict) override;
  OLP_MODEL_FIELD(display_button, setDisplay_button)
  OLP_MODEL_FIELD(display_name, setDisplay_name)
  OLP_MODEL_FIELD(display_time, setDisplay_time)
  OLP_MODEL_FIELD(skip_backgroundcolor, setSkip_backgroundcolor)
  OLP_MODEL_FIELD(skip_fontcolor, setSkip_fontcolor)

 public:
  // Getters return references to members of this object, so they must not outlive it, and they
  // show the new value after a later set.
  const OLPActionModel& image() const { return image_; }
  void setImage(OLPActionModel value) { image_ = std::move(value); }
  const OLPActionModel& bottom_image() const { return bottom_image_; }
  void setBottom_image(OLPActionModel value) { bottom_image_ = std::move(value); }
  const OLPCustomButtonModel& custom_button() const { return custom_button_; }
  void setCustom_button(OLPCustomButtonModel value) { custom_button_ = std::move(value); }
  const OLPPlainTextModel& plain_text() const { return plain_text_; }
  void setPlain_text(OLPPlainTextModel value) { plain_text_ = std::move(value); }

 private:
  // The two images share a type but come from separate keys, "image" and "bottom_image"; filling
  // one leaves the other's fields null.
  OLPActionModel image_;
  OLPActionModel bottom_image_;
  OLPCustomButtonModel custom_button_;
  OLPPlainTextModel plain_text_;
};

// One message.
class OLPADModel : public OLPModel<OLPADModel> {
 public:
  void initWithDict(const nlohmann::json& dict) override;
  OLP_MODEL_FIELD(msg_id, setMsg_id)
  OLP_MODEL_FIELD(msg_type, setMsg_type)
  OLP_MODEL_FIELD(check_num, setCheck_num)

 public:
  const OLPMsgInfoModel& msg_info() const { return msg_info_; }
  void setMsg_info(OLPMsgInfoModel value) { msg_info_ = std::move(value); }
  const OLPPolicyModel& policy() const { return policy_; }
  void setPolicy(OLPPolicyModel value) { policy_ = std::move(value); }

 private:
  // Held by value: copying a message copies its content and policy too, and changing the copy
  // leaves the first message alone.
  OLPMsgInfoModel msg_info_;
  OLPPolicyModel policy_;
};

#undef OLP_MODEL_FIELD

}  // namespace notivo
